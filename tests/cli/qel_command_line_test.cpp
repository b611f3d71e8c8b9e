// qel's command line parsed as the program parses it, nothing run: what is
// accepted, and refusals that name what is wrong without repeating a secret.

#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qel;

namespace {

struct Case {
    const char* name;
    std::vector<std::string> words;
    int status;            // ExitOk with a command to run, or ExitError
    const char* message;   // in the error, when refused
    const char* notShown;  // never in the error
};

TEST(CommandLine, AcceptsCommandsAndRefusesWithAMessageNamingTheFault) {
    const std::string secret = "Q7f3pLm9Xa2Rt8Wc4Vb6Nz1Hy5Ks0Jd!";
    const std::string longWord(5000, 'w');
    const Case cases[] = {
        {"index", {"index", "q.sqlite"}, ExitOk, "", ""},
        {"search pattern after --", {"search", "q.sqlite", "--", "--key"}, ExitOk, "", ""},
        {"password option",
         {"export", "q.sqlite", "out", "--password=" + secret},
         ExitError,
         "--password: qel takes no secret on the command line",
         secret.c_str()},
        {"prefix option and value",
         {"verify", "--Content-Key-Prefix", secret, "q.sqlite"},
         ExitError,
         "QEL_CONTENT_KEY_PREFIX",
         secret.c_str()},
        {"secret option before the subcommand",
         {"--db-pass", secret, "info", "q.sqlite"},
         ExitError,
         "--db-pass",
         secret.c_str()},
        {"unknown subcommand, long", {longWord}, ExitError, "unknown subcommand \"wwwwwwwwww", longWord.c_str()},
        {"index without DB", {"index"}, ExitError, "DB is required", ""},
        // Found by fuzzing: CLI11 looped for ever on empty words beside put's option group.
        {"empty words", {"put", "q.sqlite", "", "", "--x"}, ExitError, "argument 3 is empty", ""},
        {"jobs out of range", {"export", "q.sqlite", "out", "-j", "0"}, ExitError, "--jobs", ""},
        // The parser's own messages: a qel error, the words given made safe.
        {"parser's message", {"delete", "q.sqlite"}, ExitError, "qel: error: Exactly 1 option", ""},
        {"planted name in the parser's message",
         {"put", "q.sqlite", "--task", "1\x1b]0;owned\x07", "p.htm"},
         ExitError,
         "qel: error: Could not convert: --task = 1\\x1b]0;owned\\x07",
         "\x1b"},
        {"new without BANK", {"new"}, ExitError, "BANK is required", ""},
        {"layout not known", {"export", "q.sqlite", "out", "--layout", "flat"}, ExitError, "--layout", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parseCommandLine(c.words);
        EXPECT_EQ(parsed.status, c.status) << parsed.error;
        EXPECT_EQ(bool(parsed.run), c.status == ExitOk);
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
        if (c.status != ExitOk) {
            EXPECT_EQ(parsed.error.rfind("qel: error: ", 0), 0u) << parsed.error;
        }
        if (*c.notShown) {
            EXPECT_EQ(parsed.error.find(c.notShown), std::string::npos) << parsed.error;
        }
    }
}

}  // namespace
