#pragma once

#include <QListView>

#include <string>
#include <vector>

namespace tavrel {

// The order of listed names: letter case ignored, byte order breaking ties so that the
// order is total.
bool ListedBefore(const std::string& a, const std::string& b);

// The segment list: the files of one folder whose names match a mask (letter case
// ignored), sorted without regard to case, hidden files and folders left out. Extended
// selection with a current entry. Names are byte strings in the file system's encoding.
//
// The listed names live in the list's own read-only model, the one place they are kept:
// nothing outside SetDirectory and SetMask can add, remove or rename an entry.
class FileListBox final : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);
    ~FileListBox() override;

    void SetMask(const std::string& mask);
    const std::string& Mask() const { return mask_; }

    // Reads `folder` and makes it the working directory. Throws EInOutError and then
    // keeps the previous folder and listing.
    void SetDirectory(const std::string& folder);
    const std::string& Directory() const { return directory_; }

    int Count() const;
    // An index outside the list throws std::out_of_range ("List index out of bounds (i)").
    std::string Item(int index) const;
    const std::vector<std::string>& Items() const;
    // The row of the current entry, -1 when there is none.
    int CurrentRow() const;
    std::vector<bool> SelectedFlags() const;
    // Program changes of the selection raise no click event.
    void SetSelected(int index, bool selected);
    void ClearSelection();

    // Folder, separator (left out when the folder ends in one) and the current entry's
    // name, when there is a current entry and it is selected; otherwise empty.
    std::string FileName() const;

signals:
    // Sent for every selection change the user makes, never for the program's.
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Names;

    // The list keeps its own model and speaks of its selection by one set of names.
    void setModel(QAbstractItemModel* model) override;
    using QListView::clearSelection;

    void ReadFolder(const std::string& folder);
    void CheckIndex(int index) const;

    std::string mask_ = "*";
    std::string directory_;
    Names* names_; // owned as a child object
    bool pressed_ = false;
};

} // namespace tavrel
