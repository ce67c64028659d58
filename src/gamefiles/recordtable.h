#pragma once

#include "gamefiles/chessgame.h"
#include "storage/programfolder.h"

#include <cstdint>
#include <functional>
#include <vector>

// A record file read once, a block at a time, each record kept in four bytes: its two squares,
// the side and chess piece it leaves on its target, and what the first later record that moves
// on from that target leaves (what a pawn promoted there became). A file at the bound of 256 MB
// (about four million records) takes 16 MB, where whole records would take gigabytes. A
// record's texts are read again from the file only when a message names them.
class RecordTable : public ChessGame::RecordSource {
public:
    // Reads the file; `each` sees every whole record as it is read, for what needs the whole
    // record (playback's board).
    static RecordTable read(const ProgramFolder &folder, const QString &name,
                            const std::function<void(const MoveRecord &)> &each = {});

    ProgramFolder::Problem problem() const { return m_problem; }
    bool damaged() const { return m_damaged; } // a damaged record follows the ones read
    qsizetype size() const { return static_cast<qsizetype>(m_packed.size()); }

    bool has(qsizetype k) const override { return k >= 0 && k < size(); }
    int fromSquare(qsizetype k) const override;
    int toSquare(qsizetype k) const override;
    int side(qsizetype k) const override;
    chess::Piece piece(qsizetype k) const override;
    MoveRecord record(qsizetype k) const override;
    chess::PieceType nextFromTarget(qsizetype k) const override;

private:
    RecordTable(const ProgramFolder &folder, const QString &name) : m_folder(folder), m_name(name) {}

    const ProgramFolder &m_folder;
    QString m_name;
    std::vector<std::uint32_t> m_packed;
    ProgramFolder::Problem m_problem = ProgramFolder::Problem::None;
    bool m_damaged = false;
};
