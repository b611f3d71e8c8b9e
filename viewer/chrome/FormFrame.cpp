/*
 * Sets a form's font and colours and fills it with a scrollable canvas, handing back the canvas
 * and two layouts for the caller to add to.
 */
#include "viewer/chrome/FormFrame.h"

#include "viewer/chrome/WindowLayout.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace qel::viewer {

FormFrame buildFormFrame(QWidget& form) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    form.setFont(font);
    QPalette face = form.palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    form.setPalette(face);
    form.setAutoFillBackground(true);

    FormFrame frame;
    auto* scroll = new QScrollArea(&form);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(QCoreApplication::translate("FormFrame", "Window contents"));
    // The canvas grows with the window, but never below WindowLayout::FormSize; in a smaller
    // window it scrolls.
    scroll->setWidgetResizable(true);
    frame.canvas = new QWidget;
    frame.canvas->setObjectName(QStringLiteral("Form1Canvas"));
    frame.canvas->setMinimumSize(WindowLayout::FormSize);
    frame.canvas->setAutoFillBackground(true);
    // setWidget() makes the scroll area the owner of the canvas, which was created without a
    // parent.
    scroll->setWidget(frame.canvas);
    // This installs the layout on the form, which must not have one yet.
    frame.outer = new QVBoxLayout(&form);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.besideForm = new QHBoxLayout;
    frame.besideForm->setSpacing(0);
    frame.besideForm->addWidget(scroll, 1);
    frame.outer->addLayout(frame.besideForm);
    return frame;
}

}  // namespace qel::viewer
