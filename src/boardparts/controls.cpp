/*
 * Makes menu entries, game lists and trace boxes, and keeps track of which list entry was chosen.
 * A list carries that position in a dynamic property: the handlers connected in makeCombo write
 * it, forgetChoice resets it, listPosition reads it back, and fillGameLists carries it over a
 * refill. Lists should come from makeCombo, since a property that was never set would read as 0,
 * the first entry.
 */
#include "controls.h"

#include "gamefiles/appcontext.h"
#include "gameindex/gameindex.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace BoardControls {

QAction *menuEntry(QMenu *menu, const char *name, const QString &text, const char *keys)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (*keys) {
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

namespace {

// The list position of the entry last chosen from a game list, -1 once its text is edited.
constexpr char chosenProperty[] = "chosenPosition";

} // namespace

int listPosition(const QComboBox *combo)
{
    const int index = combo->property(chosenProperty).toInt();
    // The stored position counts only while the box still shows that entry's text. This catches
    // text set by the program, which does not emit textEdited, and a refill that put another title
    // at that place.
    return index >= 0 && index < combo->count() && combo->itemText(index) == combo->currentText() ? index : -1;
}

void forgetChoice(QComboBox *combo)
{
    combo->setProperty(chosenProperty, -1);
}

void fillGameLists(AppContext &context, std::initializer_list<QComboBox *> lists)
{
    QList<std::pair<QString, QVariant>> kept;
    // Saved before clear(), whose index change would overwrite the property through the handlers
    // of makeCombo.
    for (QComboBox *combo : lists) {
        kept.append({combo->currentText(), combo->property(chosenProperty)});
        combo->clear();
    }
    GameIndex::Head index;
    if (const auto file = context.openForReading(QString::fromLatin1(GameIndex::fileName)))
        index = GameIndex::readHead(*file, GameIndex::listedLines, GameIndex::listedLineChars);
    if (index.more && !context.toldIndexTooLong) {
        // The flag lives in the context, so the message comes once and not at each refill; it is
        // set before the box opens.
        context.toldIndexTooLong = true;
        context.boxes.inform(QStringLiteral("The game index GIndex.dat has more lines than the lists show: only its "
                                            "first %1 are listed. The file itself is unchanged.")
                                 .arg(GameIndex::listedLines));
    }
    for (const GameIndex::Line &line : std::as_const(index.lines)) {
        const QString entry = GameIndex::listEntry(line.text);
        for (QComboBox *combo : lists)
            combo->addItem(entry);
    }
    qsizetype i = 0;
    for (QComboBox *combo : lists) {
        // Adding the first item to an empty combo makes it current, so that is undone first. The
        // order matters: this call empties the text and sets the property to -1, so the text and
        // then the saved position must follow it.
        combo->setCurrentIndex(-1);
        combo->setEditText(kept[i].first);
        combo->setProperty(chosenProperty, kept[i].second);
        ++i;
    }
}

QComboBox *makeCombo(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // Must come before the calls below that use the line edit, which exists only in an editable
    // combo.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A typed text stays as typed: no completion, and no entry picked for it when the box loses
    // the focus. Only an entry chosen from the list gives a list position.
    combo->setCompleter(nullptr);
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    combo->setProperty(chosenProperty, -1);
    // Chosen in the list (again, perhaps) or set by the program.
    for (auto signal : {&QComboBox::activated, &QComboBox::currentIndexChanged})
        QObject::connect(combo, signal, combo, [combo](int index) { combo->setProperty(chosenProperty, index); });
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [combo] { combo->setProperty(chosenProperty, -1); });
    combo->setFont(plainFont());
    placeTwips(combo, left, top, width, height);
    return combo;
}

QPlainTextEdit *makeTraceBox(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *box = new QPlainTextEdit(QString::fromLatin1(name), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    placeTwips(box, left, top, width, height);
    box->hide();
    return box;
}

} // namespace BoardControls
