/*
 * Lets the user edit the first lines of the game index in a grid of number and title boxes.
 * readFile loads the lines together with the identity of their file, and readIndex copies them
 * into the boxes. fileIndex goes the other way: it confirms, checks that the file is still the one
 * read, and replaces it with a list of pieces. m_read, m_readFrom and m_indexLineCount tie each
 * box row to its line, so the index must be read before it can be filed.
 */
#include "form7.h"

#include "gameindex/gameindex.h"
#include "gamefiles/appcontext.h"
#include "widgets/twips.h"
#include "widgets/wrapbutton.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

// Left edges in twips, one entry for each column of 20 rows. The 60 rows use exactly these three
// entries, so raising rowCount means adding more.
constexpr int numberLefts[3] = {1080, 5700, 9960};
constexpr int titleLefts[3] = {1800, 6400, 10680};

} // namespace

Form7::Form7(AppContext &context, QWidget *parent)
    : ChildForm(QStringLiteral("Form7"), QStringLiteral("Index File Editor"), parent), m_context(context)
{
    setOpenState(OpenState::Maximized);
    addExitEntry();

    addLabel("Label1", QStringLiteral("Index File Editor"), sansFont(13.5, true), 4680, 0, 5535, 375)
        ->setAlignment(Qt::AlignCenter);

    for (int i = 0; i < rowCount; ++i) {
        const int column = i / 20;
        // Rows fill a column downwards before the next begins: row 25 falls in column 1 at 480 +
        // 480 * 5 = 2880.
        const int top = 480 + 480 * (i % 20);
        m_numbers[i] = new QLineEdit(QStringLiteral("Text1"), this);
        m_numbers[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        placeTwips(m_numbers[i], numberLefts[column], top, 500, 300);
        m_titles[i] = new QLineEdit(QStringLiteral("Text2"), this);
        m_titles[i]->setObjectName(QStringLiteral("Text2(%1)").arg(i));
        placeTwips(m_titles[i], titleLefts[column], top, 2535, 300);
        // A screen reader names each box by its line of the index.
        m_numbers[i]->setAccessibleName(QStringLiteral("Number of line %1").arg(i + 1));
        m_titles[i]->setAccessibleName(QStringLiteral("Title of line %1").arg(i + 1));
        for (QLineEdit *box : {m_numbers[i], m_titles[i]}) {
            box->setFont(plainFont());
            box->setCursorPosition(0);
        }
    }

    auto *edit = new WrapButton(QStringLiteral("Edit Index"), this);
    edit->setObjectName(QStringLiteral("cmdIndex"));
    auto *file = new WrapButton(QStringLiteral("File Index"), this);
    file->setObjectName(QStringLiteral("Command1"));
    placeTwips(edit, 13680, 2760, 1815, 615);
    placeTwips(file, 13680, 5520, 1815, 615);
    for (WrapButton *button : {edit, file})
        button->setFont(sansFont(9.75, true));
    connect(edit, &QPushButton::clicked, this, [this] { readIndex(false); });
    connect(file, &QPushButton::clicked, this, &Form7::fileIndex);

    // Runs last, because it writes into the boxes created above.
    readIndex(true);
}

void Form7::readFile()
{
    // Both are reset first, so if the file cannot be opened no lines or identity from an earlier
    // reading remain.
    m_read = {};
    m_readFrom = {};
    if (const auto file = m_context.openForReading(QString::fromLatin1(GameIndex::fileName))) {
        // Identity and lines are taken from the same open file, so they belong together even if
        // the name is given to another file meanwhile.
        m_readFrom = ProgramFolder::identify(*file);
        m_read = GameIndex::readHead(*file, rowCount, shownLineChars);
    }
}

void Form7::readIndex(bool disableNumbers)
{
    readFile();
    m_indexLineCount = 0;
    // The count doubles as the row number. It stays inside the box arrays only because readHead is
    // asked for no more than rowCount lines.
    for (const GameIndex::Line &line : std::as_const(m_read.lines)) {
        QLineEdit *number = m_numbers[m_indexLineCount];
        QLineEdit *title = m_titles[m_indexLineCount];
        // The first three characters are the number and the rest is the title: "12 Opening" splits
        // into "12 " and "Opening". fileIndex joins the two boxes again without a separator.
        number->setText(line.text.left(3));
        number->setCursorPosition(0);
        if (disableNumbers || line.cut)
            number->setEnabled(false);
        title->setText(line.text.mid(3));
        // setText leaves the cursor at the end, which would scroll a long title out of view at its
        // start.
        title->setCursorPosition(0);
        // Set both ways, because a row may hold a cut line at one reading and a whole one at the
        // next.
        title->setReadOnly(line.cut);
        title->setToolTip(line.cut ? QStringLiteral("This title is longer than the editor shows; it is filed back "
                                                    "unchanged.")
                                   : QString());
        ++m_indexLineCount;
    }
}

void Form7::fileIndex()
{
    if (!m_context.boxes.ask(QStringLiteral("Do you really want to file a new Index?"))) {
        m_context.boxes.inform(QStringLiteral("All changes have been cancelled."));
        return;
    }
    const QString indexName = QString::fromLatin1(GameIndex::fileName);
    if (m_context.folder.identify(indexName) != m_readFrom) {
        // An import (or another program) wrote the index meanwhile: the lines and byte ranges
        // read belong to a file that is gone.
        m_context.boxes.inform(QStringLiteral("The game index GIndex.dat was changed by another program since the "
                                              "editor read it, so nothing was filed. Press \"Edit Index\" to read it "
                                              "again, then make your changes once more."));
        return;
    }
    QList<ProgramFolder::Piece> pieces;
    for (int i = 0; i < m_indexLineCount; ++i) {
        const GameIndex::Line &line = m_read.lines[i];
        // A cut line was never fully loaded, so its piece carries no text but the byte range from
        // its start to the next line, to be taken from the old file. Writing the box text instead
        // would lose the part not shown.
        if (line.cut)
            pieces.append({QByteArray(), line.start, line.next});
        else
            pieces.append({GameIndex::fileBytes({m_numbers[i]->text() + m_titles[i]->text()})});
    }
    // Lines beyond the grid follow as one range from restFrom to the end of the file, marked by
    // -1.
    if (m_read.more)
        pieces.append({QByteArray(), m_read.restFrom, -1});
    QString error;
    // On failure the method leaves before readFile, so the boxes, lines and identity still match
    // the old file and filing can be tried again.
    if (!m_context.folder.replace(indexName, pieces, &error, &m_readFrom)) {
        m_context.boxes.inform(
            QStringLiteral("The game index GIndex.dat could not be written (%1). The index on disk is unchanged.")
                .arg(error));
        return;
    }
    // The lines' places in the new file, for the next "File Index"; the boxes stay as they are.
    readFile();
    m_context.boxes.inform(QStringLiteral("All changes have been filed."));
}
