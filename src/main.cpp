#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "store/store.h"
#include "user/user.h"
#include "utils/check_error.h"
#include "utils/config/config.h"
#include "utils/config/endpoints.h"
#include "utils/log.h"

namespace orvex {

namespace {

constexpr char kWebOption[] = "web";

// The "web" option of "run"; only the exact text "true" switches the web configuration centre on.
std::string webFlag;

// The start-up sequence of "run". Every failure ends the process through CheckError.
[[noreturn]] void SetupApp() {
  utils::CheckError(config::LoadConfig(""));
  store::NewGame();
  user::AutoLogin(config::APIUrl, [] { store::RTGame()->Login(); });
  // The web configuration centre starts here when webFlag is "true".
  // The play client lives as long as the process: the connector runs until it is stopped from
  // outside or ends through CheckError.
  for (;;) store::RTGame()->Wait();
}

int WriteDefaultConfig(const cli::Invocation&) {
  utils::CheckError(config::Save(config::Config{}));
  utils::Log("生成配置成功");
  return 0;
}

int RunConnector(const cli::Invocation& invocation) {
  webFlag = invocation.Value(kWebOption);
  invocation.out << webFlag << '\n' << std::flush;
  SetupApp();
}

cli::App OrvexApp() {
  return cli::App{
      .name = "Orvex",
      .usage = "Orvex是Quorin围棋即时对弈连接器",
      .usage_text = "让您定制的AI可以快速的接入Quorin即时对弈，我们为您提供的Orvex",
      .version = "1.6.0",
      .commands =
          {
              {.names = {"config"},
               .usage = "generating a configuration file",
               .action = WriteDefaultConfig},
              {.names = {"run"},
               .usage = "running orvex",
               .options = {{.names = {kWebOption},
                            .usage = "是否开启WEB配置中心",
                            .takes_value = true,
                            .default_value = "true"}},
               .action = RunConnector},
          },
  };
}

}  // namespace

}  // namespace orvex

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv, argv + argc);
  return orvex::cli::Run(orvex::OrvexApp(), words, std::cout, std::cerr);
}
