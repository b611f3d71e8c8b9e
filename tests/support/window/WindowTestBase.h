#pragma once
// The prelude every window test shares: a scratch folder, the bank copied into
// it, the page directory, and the window opened on them (through openForm).

#include "tests/viewer/TestSupport.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qeltest {

class WindowTestBase : public QObject {
protected:
    TForm1& form() { return *FOpen->form; }

    QTemporaryDir FDir;
    QString FFile;
    QString FPages;
    std::unique_ptr<qeltest::OpenForm> FOpen;
};

}  // namespace qeltest
