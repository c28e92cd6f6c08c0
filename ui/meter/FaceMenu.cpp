#include "ui/meter/FaceMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

TFaceMenu::TFaceMenu(QWidget* window) : QObject(window), FMenu(new QMenu(window)) {}

QAction* TFaceMenu::AddAction(const QString& text, std::function<void()> handler) {
    QAction* action = FMenu->addAction(text);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

QAction* TFaceMenu::AddToggle(const QString& text, bool checked,
                              std::function<void(bool)> handler) {
    QAction* action = FMenu->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    connect(action, &QAction::toggled, this,
            [handler = std::move(handler)](bool on) { handler(on); });
    return action;
}

void TFaceMenu::Popup(const QPoint& globalPos) {
    if (!FMenu->isEmpty())
        FMenu->popup(globalPos);
}
