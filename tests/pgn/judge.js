// An independent reader for the PGN Knightquill writes: chess.js, loading strictly. Prints one
// JSON line per game: its number of plies and its final FEN, or the error that stopped it.
'use strict';
const fs = require('fs');
const { Chess } = require('chess.js');

const text = fs.readFileSync(process.argv[2], 'latin1').replace(/\r\n/g, '\n');
// Games are separated by the blank line before the next tag section.
const games = text.split(/\n\n(?=\[)/).map((g) => g.trim()).filter((g) => g.length > 0);
for (const game of games) {
  const chess = new Chess();
  try {
    chess.loadPgn(game, { strict: true });
    console.log(JSON.stringify({ plies: chess.history().length, fen: chess.fen() }));
  } catch (error) {
    console.log(JSON.stringify({ error: String(error.message || error) }));
  }
}
