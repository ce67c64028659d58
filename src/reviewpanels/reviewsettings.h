#pragma once

struct AppContext;

// "Review Settings…": how deep the engine searches each position (Quick, Deep or a number of
// nodes), the engine program (Stockfish found by default, or any UCI engine the player picks) and
// how many engine processes run at once. Kept for the rest of the run; no settings file.
namespace ReviewSettings {

inline constexpr long long quickNodes = 200000;
inline constexpr long long deepNodes = 2000000;

// Asks the player, one question after another; false when they cancelled (nothing changes).
bool choose(AppContext &context);

} // namespace ReviewSettings
