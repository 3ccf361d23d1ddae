// The forced count: the scoring service's verdict on a game the play client ends by counting.

#include "rtgame/forced_count.h"

#include <iterator>

#include "platform/httpclient.h"
#include "rtgame/core/final_score.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

// Pauses before the scoring request is sent again.
constexpr int64_t kScoreRetrySeconds[] = {1, 2, 4};

// The count in the scoring service's answer: "cn" of its result, or of the answer's own body when
// the result is no object.
double CountOf(platform::HttpResponse response) {
  if (response.Result.is_object()) response.Body = response.Result;
  return response.GetFloat64("cn");
}

}  // namespace

std::optional<utils::Message> CountGame(const std::string& score_url, const std::string& sgf,
                                        Pauses& pauses, std::stop_token game_left) {
  const utils::Json body{{"sgf", sgf}, {"mode", 2}};
  for (size_t attempt = 0;; ++attempt) {
    auto response = platform::Post(score_url, body);
    if (response) {
      utils::Log(utils::JsonText(utils::OrderedJson{{"Status", response->Status},
                                                    {"Result", response->Result},
                                                    {"Message", response->Message}}));
      return core::FinalScoreFor(CountOf(*response));
    }
    utils::Log(response.error().text);
    if (attempt == std::size(kScoreRetrySeconds)) {
      utils::Log("the scoring service could not count the game; no final score is sent");
      return std::nullopt;
    }
    if (!pauses.Pause(kScoreRetrySeconds[attempt]) || game_left.stop_requested()) {
      return std::nullopt;
    }
  }
}

}  // namespace orvex::rtgame
