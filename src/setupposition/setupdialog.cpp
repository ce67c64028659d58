/*
 * Lets the player build a position with the controls or by typing a FEN, and keeps the two in
 * step. fromControls() writes the FEN field from the board and the other controls; fromFen() fills
 * them from typed text once its first field is a whole board. judge() then checks the text in the
 * field and keeps the outcome in m_position, on which the OK button depends. While code fills the
 * controls, m_following is true and their signals are ignored.
 */
#include "setupdialog.h"

#include "chess/setup.h"
#include "pictures/picturecache.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The order of the four check boxes, of the bits in showPosition() and of the letters that fen()
// writes; all of them must change together.
constexpr char castlingLetters[] = "KQkq";

// The men of a FEN's first field; nothing when it is no board of eight ranks of eight squares.
std::optional<SetUpBoard::Men> menOf(QStringView placement)
{
    SetUpBoard::Men men{};
    // A FEN gives the eighth rank first, so the ranks count down from 7.
    int rank = 7, file = 0;
    for (const QChar c : placement) {
        if (c == u'/') {
            // A slash must follow exactly eight files, and none may follow the last rank: "7/"
            // stops here with file at 7.
            if (file != 8 || rank == 0)
                return std::nullopt;
            --rank;
            file = 0;
        } else if (c >= u'1' && c <= u'8') {
            // Digits add up within a rank: "44" fills it, while "54" reaches 9 and is refused.
            file += c.unicode() - u'0';
            if (file > 8)
                return std::nullopt;
        } else {
            // The letters must follow the order of PieceType from Pawn on, as at % 6 is added to
            // chess::Pawn. The first six are White's: n is at 7, so it gives Pawn + 1 for Black.
            const qsizetype at = QStringLiteral("PNBRQKpnbrqk").indexOf(c);
            if (at < 0 || file >= 8)
                return std::nullopt;
            men[static_cast<std::size_t>(chess::squareAt(file++, rank))] = {
                static_cast<chess::PieceType>(chess::Pawn + at % 6), at < 6 ? chess::White : chess::Black};
        }
    }
    // No slash follows the last rank, so whether it is full is checked here. A text that ends
    // after fewer ranks fails too, with rank still above 0.
    if (rank != 0 || file != 8)
        return std::nullopt;
    return men;
}

// The reverse of menOf(). Blanks are counted until a man or the end of the rank writes their
// number, and a count of zero is left out: a lone white king on the e file gives 4K3, an empty
// rank 8.
QString placementOf(const SetUpBoard::Men &men)
{
    QString out;
    for (int rank = 7; rank >= 0; --rank) {
        int blanks = 0;
        for (int file = 0; file < 8; ++file) {
            const chess::Piece piece = men[static_cast<std::size_t>(chess::squareAt(file, rank))];
            if (piece.empty()) {
                ++blanks;
                continue;
            }
            if (blanks)
                out += QString::number(blanks);
            blanks = 0;
            const char letter = chess::pieceLetter(piece.type);
            out += QChar::fromLatin1(piece.color == chess::White ? letter : char(std::tolower(letter)));
        }
        if (blanks)
            out += QString::number(blanks);
        if (rank)
            out += u'/';
    }
    return out;
}

} // namespace

SetUpDialog::SetUpDialog(const ProgramFolder &folder, const chess::Position &start, bool whiteBelow, QWidget *parent)
    : QDialog(parent), m_pictures(std::make_unique<PictureCache>(folder))
{
    setObjectName(QStringLiteral("setUpDialog"));
    setWindowTitle(QStringLiteral("Set Up Position"));
    // The board keeps a reference to the picture cache, so the cache is made first, in the
    // initializer list.
    m_board = new SetUpBoard(*m_pictures, whiteBelow, this);

    m_side = new QComboBox(this);
    m_side->setObjectName(QStringLiteral("setUpSide"));
    m_side->addItems({QStringLiteral("White to move"), QStringLiteral("Yellow to move")});
    m_side->setAccessibleName(QStringLiteral("Side to move"));
    const QString castlingNames[] = {QStringLiteral("White O-O"), QStringLiteral("White O-O-O"),
                                     QStringLiteral("Yellow O-O"), QStringLiteral("Yellow O-O-O")};
    auto *castling = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_castling[i] = new QCheckBox(castlingNames[i], this);
        m_castling[i]->setObjectName(QStringLiteral("setUpCastling%1").arg(QChar::fromLatin1(castlingLetters[i])));
        castling->addWidget(m_castling[i]);
        connect(m_castling[i], &QCheckBox::toggled, this, &SetUpDialog::fromControls);
    }
    m_enPassant = new QLineEdit(this);
    m_enPassant->setObjectName(QStringLiteral("setUpEnPassant"));
    m_enPassant->setAccessibleName(QStringLiteral("En passant square"));
    m_enPassant->setPlaceholderText(QStringLiteral("none"));
    m_enPassant->setMaxLength(2);
    // An en passant square lies on the third or the sixth rank. The rank may be missing while the
    // player types, and fen() writes "-" until both characters are there.
    m_enPassant->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-h][36]?")), this));
    m_moveNumber = new QSpinBox(this);
    m_moveNumber->setObjectName(QStringLiteral("setUpMoveNumber"));
    m_moveNumber->setAccessibleName(QStringLiteral("Move number"));
    m_moveNumber->setRange(1, chess::maxSetUpMoveNumber);
    m_fen = new QLineEdit(this);
    m_fen->setObjectName(QStringLiteral("setUpFen"));
    m_fen->setAccessibleName(QStringLiteral("FEN"));
    m_fen->setMaxLength(maxFenChars);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("setUpProblem"));
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Side to move:"), m_side);
    form->addRow(QStringLiteral("Castling:"), castling);
    form->addRow(QStringLiteral("&En passant square:"), m_enPassant);
    form->addRow(QStringLiteral("&Move number:"), m_moveNumber);
    form->addRow(QStringLiteral("&FEN:"), m_fen);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *clear = m_buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("setUpClear"));
    QPushButton *initial = m_buttons->addButton(QStringLiteral("&Initial"), QDialogButtonBox::ResetRole);
    initial->setObjectName(QStringLiteral("setUpInitial"));
    // Tested here as well as by the disabled button, so that this signal cannot accept the dialog
    // without a position.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_position)
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Clear and Initial both go through showPosition(), so the controls, the FEN and the verdict
    // are renewed together.
    connect(clear, &QPushButton::clicked, this, [this] {
        chess::Position empty = chess::Position::empty();
        showPosition(empty);
    });
    connect(initial, &QPushButton::clicked, this, [this] { showPosition(chess::Position()); });

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_board, 0, Qt::AlignTop);
    layout->addLayout(top);
    auto *help = new QLabel(QStringLiteral("Drag men from the palette onto the board, and off it to take them away. "
                                           "Keys on the board: the arrows, a letter (K Q R B N P for White, "
                                           "k q r b n p for Yellow), Delete."),
                            this);
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);

    connect(m_board, &SetUpBoard::changed, this, &SetUpDialog::fromControls);
    connect(m_side, &QComboBox::currentIndexChanged, this, &SetUpDialog::fromControls);
    connect(m_enPassant, &QLineEdit::textChanged, this, &SetUpDialog::fromControls);
    connect(m_moveNumber, &QSpinBox::valueChanged, this, &SetUpDialog::fromControls);
    // textEdited comes from the player's typing and not from setText(), so fromControls() can
    // write this field without setting off fromFen(). With textChanged the two would call each
    // other.
    connect(m_fen, &QLineEdit::textEdited, this, &SetUpDialog::fromFen);
    // Also gives the FEN field, the problem line and the OK button their first state.
    showPosition(start);
    m_board->setFocus();
}

// Defined where picturecache.h is included, as the unique_ptr needs the whole type to delete the
// cache.
SetUpDialog::~SetUpDialog() = default;

void SetUpDialog::showPosition(const chess::Position &position)
{
    // Each setter below may emit its change signal. The flag holds those back, so the FEN is
    // written once at the end from the full set and not from a mixture of old and new values. That
    // last call is also needed when no control changed.
    m_following = true;
    SetUpBoard::Men men{};
    for (int square = 0; square < 64; ++square)
        men[static_cast<std::size_t>(square)] = position.at(square);
    m_board->setMen(men);
    m_side->setCurrentIndex(position.sideToMove() == chess::White ? 0 : 1);
    const std::uint8_t bits[] = {chess::WhiteKingSide, chess::WhiteQueenSide, chess::BlackKingSide,
                                 chess::BlackQueenSide};
    for (int i = 0; i < 4; ++i)
        m_castling[i]->setChecked(position.castling() & bits[i]);
    m_enPassant->setText(position.enPassant() >= 0 ? QString::fromStdString(chess::squareName(position.enPassant()))
                                                   : QString());
    m_moveNumber->setValue(position.fullmoveNumber());
    m_following = false;
    fromControls();
}

QString SetUpDialog::fen() const
{
    QString castling;
    for (int i = 0; i < 4; ++i)
        if (m_castling[i]->isChecked())
            castling += QChar::fromLatin1(castlingLetters[i]);
    // The halfmove clock is written as 0, since no control holds it. With all four rights, White
    // to move and move 1, the text ends in "w KQkq - 0 1". The number has an arg() of its own
    // because the form with several arguments takes only strings.
    return QStringLiteral("%1 %2 %3 %4 0 %5")
        .arg(placementOf(m_board->men()), m_side->currentIndex() == 0 ? QStringLiteral("w") : QStringLiteral("b"),
             castling.isEmpty() ? QStringLiteral("-") : castling,
             m_enPassant->text().size() == 2 ? m_enPassant->text() : QStringLiteral("-"))
        .arg(m_moveNumber->value());
}

void SetUpDialog::fromControls()
{
    // Without this, filling the controls from a typed FEN would overwrite the text under the
    // player's cursor.
    if (m_following)
        return;
    m_fen->setText(fen());
    judge();
}

void SetUpDialog::fromFen(const QString &text)
{
    const QStringList fields = text.simplified().split(u' ', Qt::SkipEmptyParts);
    const std::optional<SetUpBoard::Men> men = fields.isEmpty() ? std::nullopt : menOf(fields[0]);
    // Old men stay on the board here, so m_position must be emptied and OK disabled: the controls
    // no longer match the text.
    if (!men) {
        // Not a board yet, as the player types: the controls stay until it is one.
        m_position.reset();
        m_problem->setText(QStringLiteral("The FEN's board is not eight ranks of eight squares"));
        m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        return;
    }
    m_following = true;
    m_board->setMen(*men);
    // Fields not typed yet differ in effect: the side and the move number stay as they are, while
    // the castling boxes and the en passant square are cleared.
    if (fields.size() > 1)
        m_side->setCurrentIndex(fields[1] == u"b" ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        m_castling[i]->setChecked(fields.size() > 2 && fields[2].contains(QChar::fromLatin1(castlingLetters[i])));
    m_enPassant->setText(fields.size() > 3 && fields[3] != u"-" ? fields[3].left(2) : QString());
    // toInt() gives 0 for text that is no number, and the clamp makes that 1. The halfmove clock
    // before it has no control: it is judged as typed, but the next change of a control writes 0
    // in its place.
    if (fields.size() > 5)
        m_moveNumber->setValue(std::clamp(fields[5].toInt(), 1, chess::maxSetUpMoveNumber));
    m_following = false;
    // The field keeps what the player typed; the position is judged from it as typed.
    judge();
}

void SetUpDialog::judge()
{
    // Reads the FEN field and not the controls, so the field must be up to date before this is
    // called. Extra spaces are removed first, as fromFen() does before it splits the text.
    const chess::SetUpCheck check = chess::checkSetUp(m_fen->text().simplified().toStdString());
    m_position = check.position;
    QString words = QString::fromStdString(check.problem);
    // An empty text has no first letter to raise; it leaves the problem line blank.
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    m_problem->setText(words);
    m_problem->setAccessibleName(words);
    // OK follows the position alone, whatever the words say.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(check.position.has_value());
}

QString SetUpDialog::problem() const
{
    // Taken from the label, so it also gives the message that fromFen() sets without calling
    // judge().
    return m_problem->text();
}
