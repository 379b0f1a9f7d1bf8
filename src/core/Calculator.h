#pragma once

// Starts the desktop's calculator: the first of gnome-calculator, kcalc,
// galculator and xcalc found on the PATH ("calc.exe" on Windows).
enum class CalculatorStart { Started, NotFound, OutOfMemory, Failed };
CalculatorStart StartCalculator();
