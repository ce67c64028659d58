#pragma once

#include "chess/openings.h"
#include "moves/typedmove.h"
#include "session/module1.h"

#include <QString>

// What the status line adds when the board enters a named opening: said once, not again at every
// move while the opening stays the same, and anew after a reset.
class OpeningNews {
public:
    // ". Opening: C50 Giuoco Piano" when the board's position names an opening not said last;
    // empty otherwise.
    QString after(const Module1 &state)
    {
        const std::optional<chess::Position> position = TypedMove::positionOf(state);
        if (!position)
            return {};
        if (chess::openings::positionText(*position) == chess::openings::positionText(chess::Position())) {
            m_said.clear(); // a reset: the next opening is new again
            return {};
        }
        const std::optional<chess::openings::Opening> opening = chess::openings::find(*position);
        if (!opening || opening->text() == m_said)
            return {};
        m_said = opening->text();
        return QStringLiteral(". Opening: ") + QString::fromStdString(m_said);
    }

private:
    std::string m_said;
};
