// qel's command-line parsing on any list of words (the input split at NUL
// bytes), parsed as the program parses them, nothing run: it never crashes; it
// either gives a subcommand to run, or help or version text, or refuses with
// a message that names what is wrong; an option that names a secret is never
// accepted and its value never repeated.

#include "cli/CommandLine.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QCoreApplication>

#include <algorithm>
#include <string>
#include <vector>

using namespace qel;

namespace {

// The names of every subcommand and of every option and argument they take,
// as an error message may name them ("DB is required", "--jobs: ...").
std::vector<std::string> knownNames;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A message names what is wrong: the first empty word by its place, one of
// the words given (a long one by its start; an option without its value),
// the subcommand or option concerned, or the missing subcommand.
bool namesTheFault(const std::string& error, const std::vector<std::string>& words) {
    const auto empty = std::find(words.begin(), words.end(), std::string());
    if (empty != words.end() && contains(error, "argument " + std::to_string(empty - words.begin() + 1) + " is empty"))
        return true;
    for (const std::string& word : words) {
        const std::string option = word.substr(0, word.find('='));
        if ((!word.empty() && contains(error, word.substr(0, 40))) || (!option.empty() && contains(error, option)))
            return true;
    }
    return std::any_of(knownNames.begin(), knownNames.end(),
                       [&](const std::string& name) { return contains(error, name); }) ||
           contains(error, "subcommand");
}

std::vector<std::string> splitAtNul(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    if (size == 0) return words;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    for (const char* start = text;; ++start) {
        const char* stop = std::find(start, end, '\0');
        words.emplace_back(start, stop);
        if (stop == end) return words;
        start = stop;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    // The options themselves: none may name a secret.
    const ParsedCommandLine help = parseCommandLine({"--help"});
    FUZZ_CHECK(help.status == ExitOk && !help.output.empty());
    for (const CLI::App* sub : help.app->get_subcommands([](const CLI::App*) { return true; })) {
        knownNames.push_back(sub->get_name());
        for (const CLI::Option* option : sub->get_options()) {
            for (const std::string& name : option->get_lnames()) FUZZ_CHECK(!namesSecretOption("--" + name));
            for (const std::string& name : option->get_snames()) FUZZ_CHECK(!namesSecretOption("-" + name));
            knownNames.push_back(option->get_name());
        }
    }
    FUZZ_CHECK(knownNames.size() > 10);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> words = splitAtNul(data, size);
    const ParsedCommandLine parsed = parseCommandLine(words);

    if (parsed.run) {
        FUZZ_CHECK(parsed.status == ExitOk);
        FUZZ_CHECK(parsed.output.empty() && parsed.error.empty());
    } else if (parsed.status == ExitOk) {
        FUZZ_CHECK(!parsed.output.empty() && parsed.error.empty());  // help or version
    } else {
        FUZZ_CHECK(parsed.status == ExitError);
        FUZZ_CHECK(parsed.output.empty());
        FUZZ_CHECK(namesTheFault(parsed.error, words));
    }

    // Words before "--" are options or their values; an option naming a secret
    // is refused, and the message names it without its value.
    const auto end = std::find(words.begin(), words.end(), std::string("--"));
    const auto secret = std::find_if(words.begin(), end, namesSecretOption);
    if (secret != end) {
        FUZZ_CHECK(!parsed.run && parsed.status == ExitError);
        FUZZ_CHECK(contains(parsed.error, "no secret on the command line"));
        const size_t equals = secret->find('=');
        const std::string value = equals == std::string::npos ? std::string() : secret->substr(equals + 1);
        if (value.size() >= 8) FUZZ_CHECK(!contains(parsed.error, value));
    }
    return 0;
}
