#include "cli/CommandLine.h"

#include "cli/Messages.h"
#include "cli/TerminalText.h"
#include "settings/Settings.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <sstream>

#ifndef QEL_VERSION
#define QEL_VERSION "1.0.0"
#endif

namespace qel {

namespace {

// A word of the command line quoted in a message: a short prefix of a long one.
QString shortened(const std::string& word) {
    // Counted in bytes before decoding: a word of 61 bytes is shown as its first 60 and "...".
    constexpr size_t Longest = 60;
    const QString text = QString::fromLocal8Bit(word.substr(0, Longest).c_str());
    return word.size() > Longest ? text + QStringLiteral("...") : text;
}

std::unique_ptr<CLI::App> makeApp() {
    auto app =
        std::make_unique<CLI::App>("qel " QEL_VERSION
                                   ": export, search and check the enciphered pages of a question database.\n"
                                   "The content key prefix and the database password come from the environment\n"
                                   "(QEL_CONTENT_KEY_PREFIX, QEL_DATABASE_PASSWORD) or the viewer's settings file,\n"
                                   "or are asked for when standard input is a terminal; never from the command line.",
                                   "qel");
    app->set_version_flag("--version", "qel " QEL_VERSION);
    app->require_subcommand(1);
    // A word the subcommand does not know is an error there and is not tried as an option of the
    // app.
    app->fallthrough(false);
    return app;
}

ParsedCommandLine refused(ParsedCommandLine parsed, const QString& problem) {
    parsed.status = ExitError;
    parsed.error = messages::errorLine(problem);
    return parsed;
}

std::string knownNames(const std::vector<Command>& commands) {
    std::string names;
    for (const Command& command : commands) names += std::string(names.empty() ? "" : ", ") + command.name;
    return names;
}

}  // namespace

bool namesSecretOption(const std::string& argument) {
    // A lone "-", the "--" separator and a word without a leading dash are not options.
    if (argument.size() < 2 || argument[0] != '-' || argument == "--") return false;
    // Only the part before "=" is judged, in lower case: "--task=key" passes, "--Key=7" is
    // refused.
    std::string name = argument.substr(0, argument.find('='));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Found anywhere in the name, so a new option whose name merely contains one of these words
    // could not be used.
    for (const char* secret : {"pass", "prefix", "key", "secret"})
        if (name.find(secret) != std::string::npos) return true;
    return false;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    parsed.app = makeApp();
    CLI::App& app = *parsed.app;
    const std::vector<Command> commands = allCommands();

    // Refused before CLI11 sees it, whose message would repeat the value.
    // After "--" every word is an argument (a search pattern may be "--key").
    const auto end = std::find(arguments.begin(), arguments.end(), std::string("--"));
    const auto secret = std::find_if(arguments.begin(), end, namesSecretOption);
    if (secret != end)
        return refused(std::move(parsed),
                       QStringLiteral("%1: qel takes no secret on the command line, where other users and the shell's "
                                      "history see it. The content key prefix comes from %2, the database password "
                                      "from %3, else from the viewer's settings file; a missing one is asked for "
                                      "when standard input is a terminal.")
                           .arg(shortened(secret->substr(0, secret->find('='))), qel::settings::PrefixVariable,
                                qel::settings::PasswordVariable));

    // CLI11 takes an empty word for the name of an option group (put's), and
    // then loops for ever. No argument of qel can be empty anyway.
    const auto empty = std::find(arguments.begin(), arguments.end(), std::string());
    if (empty != arguments.end())
        return refused(std::move(parsed), QStringLiteral("argument %1 is empty: qel takes no empty argument (no file, "
                                                         "directory, pattern or value is empty)")
                                              .arg(empty - arguments.begin() + 1));

    // CLI11 would only say that a subcommand is required.
    if (!arguments.empty() && !arguments[0].empty() && arguments[0][0] != '-') {
        const std::string& word = arguments[0];
        const bool known =
            std::any_of(commands.begin(), commands.end(), [&](const Command& command) { return word == command.name; });
        if (!known)
            return refused(std::move(parsed), QStringLiteral("unknown subcommand \"%1\" (known: %2)")
                                                  .arg(shortened(word), QString::fromStdString(knownNames(commands))));
    }

    auto chosen = std::make_shared<RunCommand>();
    for (const Command& command : commands) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        RunCommand runThis = command.define(*sub);
        sub->callback([chosen, runThis] { *chosen = runThis; });
    }

    std::vector<const char*> argv{"qel"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    try {
        app.parse(int(argv.size()), argv.data());
        parsed.run = *chosen;
        return parsed;
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e, out, err);
        parsed.status = status == 0 ? ExitOk : ExitError;
    }
    parsed.output = out.str();
    // The parser's message quotes the words given (a file name may carry
    // ESC or BEL): each line made safe, the first one a qel error as any other.
    std::istringstream lines(err.str());
    std::string text;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            text += text.empty() ? messages::errorLine(QString::fromStdString(line)) : terminalSafe(line) + '\n';
    parsed.error = text;
    return parsed;
}

}  // namespace qel
