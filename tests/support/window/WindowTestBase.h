#pragma once
// The prelude every window test shares: a scratch folder, the bank copied into
// it, the page directory, and the window opened on them (through openForm).

#include "tests/viewer/TestSupport.h"
#include "viewer/Unit1.h"
#include "viewer/grids/DataGrid.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace qeltest {

class WindowTestBase : public QObject {
protected:
    TForm1& form() { return *FOpen->form; }
    // The sample copied, the window shown and active, the keys in the tasks grid.
    void openSampleWindow() {
        FFile = copySample(FDir);
        FOpen = openForm(FFile, FDir.path());
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        form().DBGrid1->setFocus();
    }

    QTemporaryDir FDir;
    QString FFile;
    QString FPages;
    std::unique_ptr<qeltest::OpenForm> FOpen;
};

}  // namespace qeltest
