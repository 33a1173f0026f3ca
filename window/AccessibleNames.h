#pragma once

class QLabel;
class QWidget;

namespace tavrel {

class TMainForm;
class TProgDetails;

// What a screen reader says for a status label: its text, or `emptyName` while it is empty.
// The text stays the label's own, so Qt announces each change of it.
void SetStatusLabelName(QLabel& label, const char* emptyName);

// Names and describes every control of the main window for assistive technology, in the
// program's own words; keeps the thumbnail's name (the segment it shows) and the progress
// bar's description (its value) up to date; lets F10 open the menus. Called once, after the
// window's components and handlers exist.
void MakeAccessible(TMainForm& form);

// The same for the about box, once its components exist.
void MakeAccessible(TProgDetails& box);

} // namespace tavrel
