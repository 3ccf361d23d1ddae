// The forced count: the scoring service's verdict on a game the play client ends by counting.

#include "rtgame/forced_count.h"

#include <iterator>

#include "platform/httpclient.h"
#include "utils/log.h"

namespace orvex::rtgame {

namespace {

// Pauses before the scoring request is sent again.
constexpr int64_t kScoreRetrySeconds[] = {1, 2, 4};

}  // namespace

utils::Message FinalScoreFor(double cn) {
  if (cn > 0) return {{"result", 1}, {"result_desc", "强制数子-黑胜"}};
  if (cn < 0) return {{"result", -1}, {"result_desc", "强制数子-白胜"}};
  return {{"result", 0}, {"result_desc", "强制数子-和棋"}};
}

std::optional<utils::Message> CountGame(const std::string& score_url, const std::string& sgf,
                                        Pauses& pauses, std::stop_token game_left) {
  const utils::Json body{{"sgf", sgf}, {"mode", 2}};
  for (size_t attempt = 0;; ++attempt) {
    auto response = platform::Post(score_url, body);
    if (response) {
      if (response->Result.is_object()) response->Body = response->Result;
      utils::Log(utils::JsonText(utils::OrderedJson{{"Status", response->Status},
                                                    {"Result", response->Result},
                                                    {"Message", response->Message}}));
      return FinalScoreFor(response->GetFloat64("cn"));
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
