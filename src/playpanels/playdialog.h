#pragma once

#include "play/enginegame.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "Play Against Engine…": the player's side, the engine's strength, the time control, the engine
// program and where the game starts. Every control has a name a screen reader says and a key.
class PlayDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        PlaySettings settings;
        bool fromBoard = false; // the position on the board, not the initial one
    };

    PlayDialog(const Choice &defaults, QWidget *parent);
    Choice choice() const;

    // Asks; nothing when the player cancels.
    static std::optional<Choice> ask(const Choice &defaults, QWidget *parent);

private:
    void presetChosen(int index);

    QComboBox *m_side = nullptr;
    QSpinBox *m_elo = nullptr;
    QCheckBox *m_full = nullptr;
    QComboBox *m_preset = nullptr;
    QSpinBox *m_minutes = nullptr;
    QSpinBox *m_increment = nullptr;
    QLineEdit *m_engine = nullptr;
    QRadioButton *m_initial = nullptr;
    QRadioButton *m_board = nullptr;
};
