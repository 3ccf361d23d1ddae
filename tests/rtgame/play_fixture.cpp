#include "play_fixture.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "config/config_json.h"
#include "utils/log.h"

namespace orvex::rtgame::testing {

namespace {

// Bounds a wait that fails; one that succeeds returns as soon as the text appears.
constexpr auto kCap = std::chrono::seconds(30);

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character on, so overlapping matches count too: "aa" is found twice in
  // "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

OutputCapture::OutputCapture() {
  utils::LogChannel().Redirect([this](std::string_view entry) {
    {
      std::lock_guard lock(mutex_);
      log_ += entry;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    changed_.notify_all();
  });
  utils::PrintChannel().Redirect([this](std::string_view entry) {
    {
      std::lock_guard lock(mutex_);
      printed_ += entry;
    }
    changed_.notify_all();
  });
}

// Both sinks capture this object, so they are replaced before its mutex and text are destroyed.
OutputCapture::~OutputCapture() {
  utils::LogChannel().Redirect({});
  utils::PrintChannel().Redirect({});
}

std::vector<std::string> OutputCapture::LogLines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  std::istringstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string OutputCapture::Printed() const {
  std::lock_guard lock(mutex_);
  return printed_;
}

bool OutputCapture::WaitForLog(const std::string& text) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting, so text logged before the call is found as well.
  return changed_.wait_for(lock, kCap, [&] { return log_.find(text) != std::string::npos; });
}

bool OutputCapture::WaitForPrinted(const std::string& text, size_t count) const {
  std::unique_lock lock(mutex_);
  // Occurrences are counted from the start of the capture, not from this call.
  return changed_.wait_for(lock, kCap, [&] { return Occurrences(printed_, text) >= count; });
}

size_t OutputCapture::CountLog(const std::string& text) const {
  std::lock_guard lock(mutex_);
  return Occurrences(log_, text);
}

size_t OutputCapture::CountPrinted(const std::string& text) const {
  std::lock_guard lock(mutex_);
  return Occurrences(printed_, text);
}

PlayTest::PlayTest()
    : server_([this](const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
          std::lock_guard lock(routes_mutex_);
          if (auto found = routes_.find(request.path); found != routes_.end()) {
            // The handler is copied under the lock and run after it is released. A slow reply then
            // does not hold up other requests, and Route can replace the entry while the old
            // handler is still running.
            reply = found->second;
          }
        }
        if (reply) {
          reply(request, response);
        } else {
          response.status = 404;
        }
      }) {
  session_.Establish("tok", 815);
}

// The destructor body runs before any member is destroyed, so the game stops while the server, the
// session and the link recorder still exist.
PlayTest::~PlayTest() { game_.reset(); }

std::string PlayTest::WriteFile(const std::string& name, const std::string& text) {
  orvex::testing::WriteFile(PathOf(name), text);
  return PathOf(name);
}

std::string PlayTest::PathOf(const std::string& name) const {
  return (dir_.path() / name).string();
}

std::string PlayTest::FakeEngine(const std::string& script) {
  // The number goes up with each script in the process, so two engines in one test do not share a
  // file.
  static int scripts = 0;
  return std::string(FAKE_ENGINE_PATH) + " " +
         WriteFile("script" + std::to_string(++scripts), script);
}

std::string PlayTest::ServingEngine(const std::string& directives) {
  return FakeEngine("record " + PathOf("commands") + "\n" + directives + "\nserve\n");
}

std::vector<std::string> PlayTest::EngineCommands(const std::string& record) const {
  // If the engine never wrote its record, the stream does not open and the result is empty.
  std::ifstream in(PathOf(record));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

GameOptions PlayTest::Options() {
  GameOptions options;
  options.dial = recorder_.MakeDialer();
  // The web endpoints all lead to the local server, where a path without a route answers 404.
  options.endpoints.rt_url = server_.Url("");
  options.endpoints.my_list = server_.Url("/api/game.melist/{}/{}");
  options.endpoints.score = server_.Url("/api/score");
  options.endpoints.comment = server_.Url("/comment/add");
  options.endpoints.login = server_.Url("/authorize/byaccount");
  options.second = second_;
  return options;
}

void PlayTest::SetConfig(const config::Config& config) {
  WriteFile("config.json", config::EncodeConfig(config));
  ASSERT_TRUE(config_store_.Reload().ok());
}

void PlayTest::StartGame(const std::string& engine) {
  config_.GTPPath = engine;
  // The engine path must be in the reloaded configuration before NewGame is called. An empty path
  // gives a game without an engine.
  SetConfig(config_);
  auto game = NewGame(config_store_, session_, status_board_, games_, Options());
  ASSERT_TRUE(game.ok()) << game.error().text;
  game_ = std::move(*game);
  ASSERT_TRUE(Link().Raise("connection"));
}

void PlayTest::Deliver(const std::string& event, const utils::Json& payload) const {
  ASSERT_TRUE(Link().Deliver(event, payload)) << "no handler for " << event;
  game_->Settle();
}

// For conditions that nothing signals: they are polled every 5 ms, at least once, and given up
// after 20 seconds.
bool PlayTest::Eventually(const std::function<bool()>& holds) {
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > cap) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void PlayTest::EnterRoom(int room) { Deliver("waiting", {{"room", room}}); }

void PlayTest::InitGame(const utils::Json& game_info) {
  EnterRoom(57);
  Deliver("init", {{"game_info", game_info}});
}

// Role 1 with curColor 1 makes the play client black and puts it on move; a test that wants the
// opponent to begin has to change the role.
utils::Json PlayTest::NineByNine() {
  return {{"sgf", "(;SZ[9]KM[7.5])"},
          {"boardSize", 9},
          {"status", 2},
          {"role", 1},
          {"curColor", 1},
          {"handsCount", 0},
          {"blackReadTime", 600},
          {"readSecTime", 30},
          {"readSecLimit", 3},
          {"blackName", "黑棋"},
          {"whiteName", "白棋"},
          {"room", 57}};
}

std::vector<std::string> PlayTest::SentNames() const {
  std::vector<std::string> names;
  for (const auto& sent : Link().SentEvents()) names.push_back(sent.event);
  return names;
}

void PlayTest::Route(const std::string& path, Reply reply) {
  std::lock_guard lock(routes_mutex_);
  routes_[path] = std::move(reply);
}

PlayTest::Reply PlayTest::Envelope(const utils::Json& envelope) {
  // Rendered now and captured by value, since the argument may be a temporary that is gone when a
  // request arrives.
  const std::string body = utils::JsonText(envelope);
  return [body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/json");
  };
}

std::vector<orvex::testing::RecordedRequest> PlayTest::RequestsTo(const std::string& path) const {
  std::vector<orvex::testing::RecordedRequest> matching;
  for (auto& request : server_.Requests()) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

std::string WithEnvelope(const std::string& room, const utils::Json& own) {
  utils::Json message{{"hall", "1"}, {"room", room}, {"user_id", 815}, {"platform", 4}};
  // The message's own fields are written last and would replace an envelope field of the same
  // name. User 815 is the one the fixture's session is established with.
  for (const auto& [key, value] : own.items()) message[key] = value;
  return utils::JsonText(message);
}

}  // namespace orvex::rtgame::testing
