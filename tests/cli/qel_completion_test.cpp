// The shell completions the package installs offer every subcommand qel has,
// so that one added later is not left out of them.

#include "cli/Command.h"
#include "tests/support/QtFiles.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString Completions = QStringLiteral(QEL_SOURCE_DIR "/packaging/completion");

TEST(QelCompletion, BashAndZshOfferEverySubcommand) {
    QSet<QString> commands;
    for (const qel::Command& command : qel::allCommands()) commands.insert(QString::fromLatin1(command.name));

    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                        QStringLiteral("source \"$0\"; COMP_WORDS=(qel ''); COMP_CWORD=1; _qel; "
                                                       "printf '%s\\n' \"${COMPREPLY[@]}\""),
                                        Completions + QStringLiteral("/qel.bash")});
    ASSERT_TRUE(bash.waitForFinished(10000));
    QSet<QString> offered;
    for (const QString& word : QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (!word.startsWith('-')) offered.insert(word);
    EXPECT_EQ(offered, commands);

    const QString zsh = QString::fromUtf8(qeltest::readFile(Completions + QStringLiteral("/_qel")));
    for (const QString& command : commands)
        EXPECT_TRUE(zsh.contains(QStringLiteral("'%1:").arg(command))) << command.toStdString();
}

}  // namespace
