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
// program's own words; keeps the progress bar's description (its value) up to date; lets F10 open
// the menus. Called once, after the window's components and handlers exist.
void MakeAccessible(TMainForm& form);

// Names the thumbnail after the segment whose picture it shows, or "No thumbnail"; run
// after each click in the segment list, so a thumbnail that failed to load keeps its name.
void NameThumbnail(TMainForm& form);

// The same for the about box, once its components exist.
void MakeAccessible(TProgDetails& box);

} // namespace tavrel
