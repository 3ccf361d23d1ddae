/*
 * Plays a short exchange with a real GNU Go process through the client, from the version query and
 * board setup to a generated move and the stop. The calls share one game, so their order matters:
 * White's D4 is illegal only because Black has just played there.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine_fixture.h"
#include "gtp/client.h"

namespace orvex::gtp {
namespace {

using enum sgf::Colour;

// A vertex as GTP writes it: a column letter A-T without I, then a row 1-19; or pass/resign.
bool IsGtpMove(std::string move) {
  for (char& c : move) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (move == "pass" || move == "resign") return true;
  if (move.size() < 2 || move.size() > 3) return false;
  if (move[0] < 'a' || move[0] > 't' || move[0] == 'i') return false;
  // With the length limited to three, at most two digits are left here, so std::stoi can neither
  // throw nor overflow.
  if (move.find_first_not_of("0123456789", 1) != std::string::npos) return false;
  int row = std::stoi(move.substr(1));
  return row >= 1 && row <= 19;
}

TEST(GnuGo, PlaysThroughTheClientAndStopsWithoutALeftover) {
  auto conn = NewConnectionByPath(std::string(GNUGO_PATH) + " --mode gtp");
  ASSERT_TRUE(conn.ok()) << conn.error().text;
  pid_t pid = (*conn)->Pid();
  auto client = NewGtpClient(*conn);

  EXPECT_EQ(client->ProtocolVersion(), "2");
  EXPECT_TRUE(client->BoardSize(19).ok());
  EXPECT_TRUE(client->ClearBoard().ok());
  EXPECT_FALSE(client->KnowCommand("kgs-time_settings"));
  EXPECT_TRUE(client->KnowCommand("time_settings"));
  EXPECT_TRUE(client->TimeSetting(600, 30, 1).ok());
  EXPECT_TRUE(client->Move(kBlack, "D4").ok());

  auto occupied = client->Move(kWhite, "D4");
  ASSERT_FALSE(occupied.ok());
  EXPECT_EQ(occupied.error().text, "ERROR: GTP Command failed:illegal move");

  auto move = client->GenMove(kWhite);
  ASSERT_TRUE(move.ok()) << move.error().text;
  EXPECT_TRUE(IsGtpMove(*move)) << *move;
  EXPECT_NE(*move, "D4");

  client->Conn().Stop();
  EXPECT_FALSE(client->Conn().IsRunning());
  // Exit code 0 means the engine left by itself and did not have to be ended by a signal.
  EXPECT_EQ(client->Conn().ExitStatus()->exit_code, 0);
  EXPECT_TRUE(testing::ProcessIsGone(pid));
  EXPECT_EQ(client->GenMove(kWhite).error().text, "len =0");
}

}  // namespace
}  // namespace orvex::gtp
