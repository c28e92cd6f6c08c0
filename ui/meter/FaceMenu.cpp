/*
 * Builds the face's right-click menu and makes each entry's "&"-marked letter a key of the whole
 * window. AddAction and AddToggle add an entry, connect its handler and pass it to KeyFromText,
 * which registers the action with the window and keeps its shortcut in step with its text through
 * the changed signal. Popup opens the menu only when it has entries.
 */
#include "ui/meter/FaceMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QKeySequence MarkedKey(const QString& text) {
    // The loop stops one short of the end, so a trailing "&" marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        const QChar marked = text[i + 1];
        // "&&" skips both characters: "A&&&B" passes the pair at 1 and 2, then gives B from the
        // "&" at 3.
        if (marked == u'&') {
            ++i;
            continue;
        }
        return QKeySequence(QString(marked.toUpper()));
    }
    return {};
}

TFaceMenu::TFaceMenu(QWidget* window)
    : QObject(window), FWindow(window), FMenu(new QMenu(window)) {}

QAction* TFaceMenu::AddAction(const QString& text, std::function<void()> handler) {
    QAction* action = FMenu->addAction(text);
    KeyFromText(action);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

QAction* TFaceMenu::AddToggle(const QString& text, bool checked,
                              std::function<void(bool)> handler) {
    QAction* action = FMenu->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    KeyFromText(action);
    connect(action, &QAction::toggled, this,
            [handler = std::move(handler)](bool on) { handler(on); });
    return action;
}

void TFaceMenu::KeyFromText(QAction* action) {
    // Known to the window, the key works while the menu is closed too.
    FWindow->addAction(action);
    action->setShortcutContext(Qt::WindowShortcut);
    const auto follow = [action] {
        const QKeySequence key = MarkedKey(action->text());
        // setShortcut itself emits changed, which runs follow again; the comparison ends that
        // round.
        if (action->shortcut() != key)
            action->setShortcut(key);
    };
    follow();
    connect(action, &QAction::changed, this, follow);
}

void TFaceMenu::Popup(const QPoint& globalPos) {
    if (!FMenu->isEmpty())
        FMenu->popup(globalPos);
}
