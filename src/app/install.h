#pragma once
// The composition root: the one place that wires the subsystems above the
// server into its tables and seams, and the shell's windows into the frame.

namespace vemba {

class TMainForm;

// Everything the program installs into the main window Form and the
// process-wide tables: the shell's connection windows first, then each
// subsystem's command words, verbs, hooks and engines.
void InstallProgram(TMainForm& Form);

// The tool windows that live for the whole run: each is built with Form as
// its owner when first shown or needed, and right away (in their order)
// when the settings need it from the start.
void CreateStartupForms(TMainForm& Form);

struct TProgramStart;

// Runs the program: the application object, the start-up forms, the loop.
// The font configuration is read ahead on a thread of its own, or, given
// WaitForFonts, the read a launcher began is taken over.
int RunApplication(int argc, char** argv, void (*WaitForFonts)() = nullptr);

// RunApplication as the program library's entry runs it, from what the
// launcher handed over; a launcher of another interface is refused.
int RunLaunchedApplication(int argc, char** argv, const TProgramStart* Start);

}  // namespace vemba
