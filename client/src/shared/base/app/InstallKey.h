// The registry key of the installed game: its paths (ExePath, InstCDPath) and, below it,
// the hardware profile. WinMain names it to the platform layer at start-up, and code below
// the game asks the platform for it (plat::installKey).
#pragma once

inline constexpr char kGameInstallKey[] = "SOFTWARE\\Tollworks\\Kelvarn Online\\1.0";
