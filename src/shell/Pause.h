#pragma once

// A fixed wait that keeps the interface painting (splash, information
// windows, fades). Tests turn the waits off.
void Pause(int ms);
void SetPausesEnabled(bool enabled);
bool PausesEnabled();
