// What the window tells a screen reader beyond what Qt tells it by itself.
#pragma once

// From now on, a combo box that has an accessible name of its own is announced by that
// name ("Latitude hemisphere") instead of by its current text ("N"); one without is
// announced by its text, as before. On Linux Qt reports a combo box's text as its name
// and expects a labelling relation to say what it is for, which our hemisphere pickers
// have no visible label for. Everything else about the combo box stays as a screen
// reader knows it: its role, its value (the text), its list and edit field, and the
// action that opens the list. Safe to call more than once; takes effect for combo boxes
// a screen reader has not asked about yet.
void AnnounceComboBoxesByName();
