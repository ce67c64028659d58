/*
 * Asks the player for the settings of a game against an engine and for the position it starts
 * from. The constructor fills the widgets from the defaults, and the answer is read back from the
 * same widgets once the dialog is accepted. The time control is held by the two spin boxes; the
 * preset list is a shortcut kept in step with them in both directions, with signals blocked so
 * that neither side's update sets off the other's. Cancelling, or losing the dialog while it
 * waits, gives no choice.
 */
#include "playdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Minutes and seconds added a move; the first is no time control.
constexpr struct {
    const char *text;
    // "Other" has to stay last: the searches below stop before the last entry and fall back to it.
    // Its -1 marks it as having no times to fill in.
    int minutes;
    int increment;
} presets[] = {{"No time control", 0, 0}, {"3 + 2", 3, 2},   {"5 + 3", 5, 3},  {"10 + 5", 10, 5},
               {"15 + 10", 15, 10},       {"30 + 0", 30, 0}, {"Other", -1, -1}};

// Hands the widget back with its own type, so that one expression can create it, name it and store
// it in a typed member.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

PlayDialog::PlayDialog(const Choice &defaults, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Play Against Engine"));
    auto *form = new QFormLayout;

    m_side = named(new QComboBox(this), "playSide");
    // The order must be that of PlaySettings::Side, since the index is cast to and from it.
    m_side->addItems({QStringLiteral("White"), QStringLiteral("Yellow"), QStringLiteral("At random")});
    m_side->setCurrentIndex(static_cast<int>(defaults.settings.side));
    form->addRow(QStringLiteral("You &play:"), m_side);

    auto *strength = new QHBoxLayout;
    m_elo = named(new QSpinBox(this), "playElo");
    m_elo->setRange(1350, 2850);
    m_elo->setSingleStep(50);
    // An Elo of 0 means full strength and has no place in the range, so the box shows 1500, ready
    // for when full strength is unticked.
    m_elo->setValue(defaults.settings.elo > 0 ? defaults.settings.elo : 1500);
    m_elo->setAccessibleName(QStringLiteral("Engine strength as an Elo rating"));
    m_elo->setToolTip(QStringLiteral("An engine without an Elo setting plays at the skill level in the same place of "
                                     "its range"));
    m_full = named(new QCheckBox(QStringLiteral("&Full strength"), this), "playFull");
    m_full->setChecked(defaults.settings.elo <= 0);
    // The box was ticked before its signal was connected, so the first enabled state is set by
    // hand.
    m_elo->setEnabled(!m_full->isChecked());
    connect(m_full, &QCheckBox::toggled, m_elo, [this](bool full) { m_elo->setEnabled(!full); });
    strength->addWidget(m_elo);
    strength->addWidget(m_full);
    auto *eloLabel = new QLabel(QStringLiteral("&Strength (Elo):"), this);
    eloLabel->setBuddy(m_elo);
    form->addRow(eloLabel, strength);

    m_preset = named(new QComboBox(this), "playTime");
    for (const auto &preset : presets)
        m_preset->addItem(QString::fromLatin1(preset.text));
    m_minutes = named(new QSpinBox(this), "playMinutes");
    m_minutes->setRange(0, 180);
    m_minutes->setSuffix(QStringLiteral(" min"));
    m_minutes->setAccessibleName(QStringLiteral("Minutes for the game"));
    m_increment = named(new QSpinBox(this), "playIncrement");
    m_increment->setRange(0, 60);
    m_increment->setSuffix(QStringLiteral(" s a move"));
    m_increment->setAccessibleName(QStringLiteral("Seconds added after each move"));
    // Whole minutes and seconds only: 90,000 ms shows as 1 minute. The spin boxes also hold the
    // values to their ranges.
    m_minutes->setValue(static_cast<int>(defaults.settings.baseMs / 60000));
    m_increment->setValue(static_cast<int>(defaults.settings.incrementMs / 1000));
    // Starts at "Other" and lowers the bound to the match, which also ends the loop. 300,000 and
    // 3,000 ms give 5 and 3, so index 2, "5 + 3".
    int preset = static_cast<int>(std::size(presets)) - 1;
    for (int i = 0; i < preset; ++i)
        if (presets[i].minutes == m_minutes->value() && presets[i].increment == m_increment->value())
            preset = i;
    m_preset->setCurrentIndex(preset);
    connect(m_preset, &QComboBox::currentIndexChanged, this, &PlayDialog::presetChosen);
    const auto edited = [this] {
        // A time typed in names its preset, or "Other".
        int match = static_cast<int>(std::size(presets)) - 1;
        for (int i = 0; i < match; ++i)
            if (presets[i].minutes == m_minutes->value() && presets[i].increment == m_increment->value())
                match = i;
        // Without this, choosing the entry here would run presetChosen and write to the spin boxes
        // while one of them is still reporting its change.
        const QSignalBlocker quiet(m_preset);
        m_preset->setCurrentIndex(match);
    };
    connect(m_minutes, &QSpinBox::valueChanged, this, edited);
    connect(m_increment, &QSpinBox::valueChanged, this, edited);
    auto *time = new QHBoxLayout;
    time->addWidget(m_preset);
    time->addWidget(m_minutes);
    time->addWidget(m_increment);
    auto *timeLabel = new QLabel(QStringLiteral("&Time control:"), this);
    timeLabel->setBuddy(m_preset);
    form->addRow(timeLabel, time);

    m_engine = named(new QLineEdit(defaults.settings.engine, this), "playEngine");
    m_engine->setAccessibleName(QStringLiteral("Engine program"));
    m_engine->setToolTip(QStringLiteral("A UCI engine: a name on the PATH or in /usr/games, or a path"));
    form->addRow(QStringLiteral("&Engine program:"), m_engine);

    // Both radio buttons have the dialog as parent, which makes them exclusive without a button
    // group.
    m_initial = named(new QRadioButton(QStringLiteral("The &initial position (Reset Board)"), this), "playFromStart");
    m_board = named(new QRadioButton(QStringLiteral("The position on the &board"), this), "playFromBoard");
    (defaults.fromBoard ? m_board : m_initial)->setChecked(true);
    auto *from = new QVBoxLayout;
    from->addWidget(m_initial);
    from->addWidget(m_board);
    form->addRow(QStringLiteral("Start from:"), from);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes; the button keeps its accepting role, so the box's accepted signal
    // still follows a click.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Play"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("playStart"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PlayDialog::presetChosen(int index)
{
    // No selection (-1) and "Other" leave the typed times as they are.
    if (index < 0 || presets[index].minutes < 0)
        return;
    // The boxes are set one after the other. Unblocked, going from 5 + 3 to 10 + 5 would pass
    // through 10 + 3, and the list would jump to "Other" in between.
    const QSignalBlocker quietMinutes(m_minutes), quietIncrement(m_increment);
    m_minutes->setValue(presets[index].minutes);
    m_increment->setValue(presets[index].increment);
}

PlayDialog::Choice PlayDialog::choice() const
{
    Choice out;
    out.settings.side = static_cast<PlaySettings::Side>(m_side->currentIndex());
    out.settings.elo = m_full->isChecked() ? 0 : m_elo->value();
    out.settings.baseMs = qint64(m_minutes->value()) * 60000;
    // Without minutes there is no time control, so an increment left in the box is dropped: 0 min
    // with 5 s gives 0 and 0.
    out.settings.incrementMs = out.settings.baseMs > 0 ? qint64(m_increment->value()) * 1000 : 0;
    // A field left blank, or holding only spaces, falls back to the default engine name.
    out.settings.engine =
        m_engine->text().trimmed().isEmpty() ? QStringLiteral("stockfish") : m_engine->text().trimmed();
    out.fromBoard = m_board->isChecked();
    return out;
}

std::optional<PlayDialog::Choice> PlayDialog::ask(const Choice &defaults, QWidget *parent)
{
    // On the heap: the board window may close while the dialog waits, and takes it along.
    QPointer<PlayDialog> dialog = new PlayDialog(defaults, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // exec() runs its own event loop, in which the parent can delete the dialog; the QPointer is
    // then null, and neither the widgets nor the dialog may be touched.
    if (!dialog)
        return std::nullopt;
    // Read before the delete, because the values live in the dialog's widgets.
    const Choice choice = dialog->choice();
    delete dialog;
    if (!accepted)
        return std::nullopt;
    return choice;
}
