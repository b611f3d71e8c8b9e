#pragma once
// Navigator: the bar of ten buttons that moves through and edits a table:
// first, prior, next, last, insert, delete, edit, post, cancel, refresh. After a
// button's action it emits clicked(button); a declined deletion counts as done.
// A failed action emits error(message) instead. Buttons that cannot act are
// disabled; on a read-only table the editing buttons stay disabled.

#include <QWidget>

#include <array>
#include <functional>

class QToolButton;
namespace qel::data {
class TableModel;
}  // namespace qel::data

namespace qel::viewer {

enum class NavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class Navigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 10;

    explicit Navigator(QWidget* parent = nullptr);

    void setDataSource(qel::data::TableModel* source);
    QToolButton* button(NavigateButton which) const { return FButtons[static_cast<int>(which)]; }

    // What Delete does; the default asks for confirmation, then deletes the
    // current row. A declined deletion counts as done.
    void setDeleteAction(std::function<void()> deleteRecord) { FDelete = std::move(deleteRecord); }
    // Asked before Refresh; false leaves everything as it was and reports no click.
    void setBeforeRefresh(std::function<bool()> mayRefresh) { FBeforeRefresh = std::move(mayRefresh); }

signals:
    void clicked(NavigateButton button);
    void error(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void perform(NavigateButton which);
    void updateButtons();

    std::array<QToolButton*, ButtonCount> FButtons{};
    qel::data::TableModel* FSource = nullptr;
    std::function<void()> FDelete;
    std::function<bool()> FBeforeRefresh;
};

}  // namespace qel::viewer
