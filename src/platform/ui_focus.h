#pragma once
// What the interface has hold of: the selected control, the dropdown whose list is open, the field being
// edited and the menu panels shown. Pointer routing, navigation and drawing all read and change it.
#include "platform/ui.h"

namespace kestrin {

class UiFocus {
  public:
    GameObject* selected() const { return selected_.get(); }
    // Sends OnDeselect to the old selection and OnSelect to the new one.
    void Select(GameObject* g);

    Dropdown* open() const { return open_.get(); }
    // Opens the dropdown's list at its top with its value highlighted.
    void Open(Dropdown& d);
    void Close();
    // How far the open list is scrolled (pixels) and which entry keys or the pad have reached.
    float listScroll = 0;
    int listHighlight = 0;
    // Where the open list lies on a screen this many pixels tall: under its dropdown, or above it when there
    // is more room there; false with no list open or nothing to show.
    bool ListGeometry(int screenHeight, Vector4& box, float& itemHeight) const;

    InputField* focused() const { return focused_.get(); }
    void Focus(InputField& f);
    // Ends the focused field's edit; with submit, its text goes out as on Enter.
    void EndEdit(bool submit);
    // A list or field whose control went away (hidden, disabled) is no longer open or edited.
    void DropHidden();

    bool MenuShown();
    void AddMenuPanel(MenuPanel& p);
    void SelectInShownPanels();

  private:
    Ref<GameObject> selected_;
    Ref<Dropdown> open_;
    Ref<InputField> focused_;
    std::vector<Ref<MenuPanel>> panels_; // every panel enabled so far, pruned as they go
};

} // namespace kestrin
