#pragma once
// FormFrame: the form's look (its font, the button face behind its controls)
// and what the controls sit in: a canvas of the form's client size, which
// scrolls when the window had to be made smaller than the form to fit on the
// screen, and room to its right for the search panel.

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace qel::viewer {

struct FormFrame {
    QVBoxLayout* outer = nullptr;  // the menu bar goes above the rest
    QHBoxLayout* besideForm = nullptr;
    QWidget* canvas = nullptr;
};

// Gives `form` the form's look and lays its frame out.
FormFrame buildFormFrame(QWidget& form);

}  // namespace qel::viewer
