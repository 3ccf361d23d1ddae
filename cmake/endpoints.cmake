# The service endpoints and the client secret are fixed values of a build. The defaults point at
# the bundled platform simulator; a build for the real platform passes its own with -D.
set(ORVEX_BASEAPI "http://127.0.0.1:18080/" CACHE STRING "Service API base URL, ending in /")
set(ORVEX_RTURL "http://127.0.0.1:18081" CACHE STRING "Real-time server URL, no trailing /")
set(ORVEX_SCORE "http://127.0.0.2:8081/api/score" CACHE STRING "Scoring service URL")
set(ORVEX_CLIENT_SECRET "orvexlocal" CACHE STRING "Client secret of the request signature (10 printable ASCII characters)")

string(LENGTH "${ORVEX_CLIENT_SECRET}" _orvex_secret_length)
if(NOT _orvex_secret_length EQUAL 10)
  message(FATAL_ERROR "ORVEX_CLIENT_SECRET must be 10 characters long")
endif()
