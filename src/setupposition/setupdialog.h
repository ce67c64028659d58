#pragma once

#include "chess/position.h"
#include "setupboard.h"

#include <QDialog>

#include <memory>
#include <optional>

class PictureCache;
class ProgramFolder;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Set Up Position": a board to put men on, and beside it what a FEN holds besides them (the
// side to move, castling rights, the en passant square, the move number), with the FEN itself in
// a field kept in step both ways. The position is judged as chess at every change and the reason
// it cannot be played from is said; OK takes only a position a game can start from.
class SetUpDialog : public QDialog {
    Q_OBJECT
public:
    // FENs longer than this are no position: the field takes no more.
    static constexpr int maxFenChars = 100;

    SetUpDialog(const ProgramFolder &folder, const chess::Position &start, bool whiteBelow, QWidget *parent = nullptr);
    ~SetUpDialog() override;

    SetUpBoard *board() const { return m_board; }
    QLineEdit *fenField() const { return m_fen; }
    // The FEN the controls hold now.
    QString fen() const;
    // The position, once it is one a game can start from.
    const std::optional<chess::Position> &position() const { return m_position; }
    // What is wrong with it; empty when nothing is.
    QString problem() const;

private:
    void showPosition(const chess::Position &position);
    // The controls changed: the FEN field follows, and the position is judged.
    void fromControls();
    // The FEN field was edited: the controls follow what it holds.
    void fromFen(const QString &text);
    void judge();

    std::unique_ptr<PictureCache> m_pictures;
    SetUpBoard *m_board = nullptr;
    QLineEdit *m_fen = nullptr;
    QComboBox *m_side = nullptr;
    QCheckBox *m_castling[4] = {};
    QLineEdit *m_enPassant = nullptr;
    QSpinBox *m_moveNumber = nullptr;
    QLabel *m_problem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    std::optional<chess::Position> m_position;
    bool m_following = false; // the controls are being set from the FEN: no echo back
};
