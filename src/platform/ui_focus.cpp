/*
 * Keeps the interface's current selection, open list, edited field and known menu panels, and
 * settles how they affect each other. The targets are held through references that can turn null,
 * so each use fetches the pointer and checks it first. Changing the selection can end an edit and
 * notifies components, whose handlers may call back in.
 */
#include "platform/ui_focus.h"

#include <algorithm>

namespace kestrin {

void UiFocus::Select(GameObject* g) {
    GameObject* old = selected_.get();
    if (old == g) return;
    // Selection moving elsewhere takes the focus from the field being edited.
    if (InputField* f = focused_.get(); f && &f->gameObject() != g) EndEdit(true);
    // Stored before the notifications, so a handler that asks already sees the new selection. Null
    // clears it.
    selected_ = Ref<GameObject>(g);
    if (old && old->activeInHierarchy())
        for (std::size_t i = 0; i < old->components().size(); ++i) {
            Component* c = old->components()[i].get();
            if (c->enabled()) c->OnDeselect();
        }
    if (g && g->activeInHierarchy())
        for (std::size_t i = 0; i < g->components().size(); ++i) {
            Component* c = g->components()[i].get();
            if (c->enabled()) c->OnSelect();
        }
}

void UiFocus::Open(Dropdown& d) {
    open_ = Ref<Dropdown>(&d);
    listScroll = 0;
    listHighlight = d.value;
}

void UiFocus::Close() { open_ = Ref<Dropdown>(); }

bool UiFocus::ListGeometry(int screenHeight, Vector4& box, float& itemHeight) const {
    Dropdown* d = open_.get();
    auto* rt = d ? d->GetComponent<RectTransform>() : nullptr;
    if (!rt || d->options.empty()) return false;
    Vector4 r = rt->screenRect();
    itemHeight = std::max(r.w, 1.0f);
    float want = itemHeight * static_cast<float>(d->options.size());
    float below = static_cast<float>(screenHeight) - (r.y + r.w);
    // The list opens below if three rows, or all of them when fewer, fit there. With 6 rows of 40,
    // a dropdown at y 500 on a screen 600 tall has 60 below, so the list goes above, from 260 to
    // 500.
    if (below >= std::min(want, itemHeight * 3) || below >= r.y)
        box = {r.x, r.y + r.w, r.z, std::min(want, below)};
    else {
        float h = std::min(want, r.y);
        box = {r.x, r.y - h, r.z, h};
    }
    return box.w > 0;
}

void UiFocus::Focus(InputField& f) { focused_ = Ref<InputField>(&f); }

void UiFocus::EndEdit(bool submit) {
    InputField* f = focused_.get();
    // Cleared before Submit, so its handlers find no field in focus and may focus another.
    focused_ = Ref<InputField>();
    if (f && submit) f->Submit();
}

void UiFocus::DropHidden() {
    if (Dropdown* d = open_.get(); d && !d->isActiveAndEnabled()) open_ = Ref<Dropdown>();
    if (InputField* f = focused_.get(); f && !f->isActiveAndEnabled()) focused_ = Ref<InputField>();
}

void UiFocus::SelectInShownPanels() {
    // By index over the panels known now: a selection's notifications may show another panel, which joins
    // the list (and may move it) and is selected at the next step.
    const std::size_t known = panels_.size();
    for (std::size_t i = 0; i < known && i < panels_.size(); ++i) {
        MenuPanel* p = panels_[i].get();
        if (!p || !p->selectPending || !p->isActiveAndEnabled()) continue;
        // Cleared first, so each request is handled once.
        p->selectPending = false;
        if (GameObject* g = p->firstSelected.get(); g && g->activeInHierarchy()) Select(g);
    }
}

void UiFocus::AddMenuPanel(MenuPanel& p) {
    for (auto& r : panels_)
        if (r.get() == &p) return;
    panels_.push_back(Ref<MenuPanel>(&p));
}

bool UiFocus::MenuShown() {
    // Pruning first lets the loop below use each reference without a null check.
    panels_.erase(
        std::remove_if(panels_.begin(), panels_.end(), [](const Ref<MenuPanel>& r) { return !r.get(); }),
        panels_.end());
    for (auto& r : panels_)
        if (r->isActiveAndEnabled()) return true;
    return false;
}

} // namespace kestrin
