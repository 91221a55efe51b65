/*
 * Table tests for the agent's text helpers. find_fatal_message and fatal_message_in must agree on
 * every fatal-line case, and fatal_message_in also rejects text that has invalid UTF-8 anywhere in
 * it. is_valid_utf8, lossy_utf8, display_path and the Unicode trim functions are pinned down by
 * examples. Each expectation streams the case name or its bytes so that a failure names its row.
 */
#include "agent/text.hpp"

#include <gtest/gtest.h>

namespace nerio::agent {
namespace {

TEST(FatalLineTest, FindsTheFirstQualifyingLine) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> message;
  };
  // These rows define the rule: the marker starts a line after white space is trimmed, the first
  // line with a non-empty message wins, and lines whose message is empty are skipped. A tab after
  // the word does not count as the separator, and the marker need not be followed by a space.
  const std::vector<Case> cases = {
      {"word and sentence", "NERIO_AGENT_FATAL PORT Port 8090 is taken.\n", "Port 8090 is taken."},
      {"last line without line feed", "starting\nNERIO_AGENT_FATAL PORT Port is taken.", "Port is taken."},
      {"carriage return before line feed", "NERIO_AGENT_FATAL PORT Port is taken.\r\nmore\r\n", "Port is taken."},
      {"white space around the line and the message", "  \tNERIO_AGENT_FATAL   PORT    Port is taken.  \t\n",
       "Port is taken."},
      {"unicode white space trimmed",
       "\u3000NERIO_AGENT_FATAL\u00a0PORT Port is taken.\u2003\u00a0\n", "Port is taken."},
      {"first of two", "NERIO_AGENT_FATAL A First.\nNERIO_AGENT_FATAL B Second.\n", "First."},
      {"empty message skipped", "NERIO_AGENT_FATAL A   \nNERIO_AGENT_FATAL B Second.\n", "Second."},
      {"marker alone", "NERIO_AGENT_FATAL\n", std::nullopt},
      {"marker and one word", "NERIO_AGENT_FATAL WORD\n", std::nullopt},
      {"word then tab only", "NERIO_AGENT_FATAL WORD\tsentence\n", std::nullopt},
      {"marker not at the start", "error: NERIO_AGENT_FATAL PORT Taken.\n", std::nullopt},
      {"marker is case-sensitive", "nerio_agent_fatal PORT Taken.\n", std::nullopt},
      {"marker glued to the word", "NERIO_AGENT_FATALPORT Port is taken.\n", "Port is taken."},
      {"non-ASCII message", "NERIO_AGENT_FATAL STATE Le répertoire « état » est verrouillé.\n",
       "Le répertoire « état » est verrouillé."},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both functions must agree on well-formed input; they differ only on invalid UTF-8, which the
    // next test covers.
    EXPECT_EQ(find_fatal_message(c.text), c.message) << c.name;
    EXPECT_EQ(fatal_message_in(c.text), c.message) << c.name;
  }
}

TEST(FatalLineTest, InvalidUtf8AnywhereMeansNoMessage) {
  // The bad bytes sit after the fatal line, before the marker, or on an earlier line; in each case
  // the whole text is rejected even though the fatal line itself is well formed.
  for (const std::string bytes : {"NERIO_AGENT_FATAL A Fine.\n\xff\n", "\x80NERIO_AGENT_FATAL A Fine.\n",
                                  "\xa9 tail of a cut character\nNERIO_AGENT_FATAL A Fine.\n"}) {
    EXPECT_EQ(fatal_message_in(bytes), std::nullopt);
  }
}

TEST(Utf8Test, AcceptsExactlyWellFormedText) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The row with an explicit length of 3 keeps the embedded NUL in the string and shows that a
  // zero byte is valid.
  const std::vector<Case> cases = {
      {"plain", true},           {"\u00e9\u20ac\U0001F600", true}, {"\xc3", false},
      {"\xc0\xaf", false},       {"\xe0\x80\xaf", false},          {"\xed\xa0\x80", false},
      {"\xf4\x90\x80\x80", false}, {"\xf0\x9f\x98", false},         {"\xef\xbf\xbf", true},
      {std::string("a\0b", 3), true},
  };
  // PrintToString escapes the bytes so the failing row can be read in the failure message.
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8Test, LossyFormReplacesEachBrokenSequenceOnce) {
  EXPECT_EQ(lossy_utf8("/home/caf\xe9/logs"), "/home/caf\uFFFD/logs");
  // The three leading bytes become a single replacement character, and the following x survives.
  EXPECT_EQ(lossy_utf8("\xf0\x9f\x98x"), "\uFFFDx");
  EXPECT_EQ(lossy_utf8("\xe2\x82\xac"), "\u20ac");
  // display_path applies the same lossy form to the bytes of a path.
  EXPECT_EQ(display_path(std::filesystem::path("/tmp/\xff")), "/tmp/\uFFFD");
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_unicode("\u2028 \t x y \u3000\r\n"), "x y");
  // trim_unicode_start leaves the trailing space in place.
  EXPECT_EQ(trim_unicode_start("\u00a0 x "), "x ");
  EXPECT_EQ(trim_unicode("\u200bx\u200b"), "\u200bx\u200b") << "a zero-width space is not white space";
  EXPECT_EQ(trim_unicode(" \u0085 "), "");
}

}  // namespace
}  // namespace nerio::agent
