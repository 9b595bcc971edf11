/*
 * Calls StaticDesc once for each component class of the progress group, so that one function
 * reaches saved state, scene loading, settings, menu widgets and the camera sway. Nothing here
 * finds classes by itself: a new component needs its header included above and a line of its own
 * in the list.
 */
#include "progress/register.h"

#include "progress/camera_drift.h"
#include "progress/checkpoints.h"
#include "progress/menu_widgets.h"
#include "progress/scene_loading.h"
#include "progress/settings_appliers.h"
#include "progress/settings_controls.h"

namespace kestrin {

// CheckPoint's nested Posicion and Rotacion records have descriptions of their own but no entry
// here, as the list names component classes only.
void RegisterProgressComponents() {
    // Saved state and checkpoints.
    CheckPoint::StaticDesc();
    SaveGame::StaticDesc();
    NewGameDeletePrefs::StaticDesc();
    ActiveByConditionIfSaveKey::StaticDesc();
    SaveGizmo::StaticDesc();
    // Scene loading.
    Cargar::StaticDesc();
    CargarJuego::StaticDesc();
    CargarPorTiempo::StaticDesc();
    RecargarPorTiempo::StaticDesc();
    SimpleLoader::StaticDesc();
    FinishScene::StaticDesc();
    Salir::StaticDesc();
    // Settings controls and appliers.
    SaveGrapchis::StaticDesc();
    SaveShadows::StaticDesc();
    SavePost::StaticDesc();
    SaveHud::StaticDesc();
    SaveFrames::StaticDesc();
    SaveIdioma::StaticDesc();
    SettingGui::StaticDesc();
    SaveAudio::StaticDesc();
    SaveSensPad::StaticDesc();
    GetGraphics::StaticDesc();
    GetShadows::StaticDesc();
    GetPost::StaticDesc();
    GetHud::StaticDesc();
    GetFrames::StaticDesc();
    GetIdioma::StaticDesc();
    GetAudioVolume::StaticDesc();
    // Menu widgets.
    DropdownDynamic::StaticDesc();
    SelectedButtonsDynamic::StaticDesc();
    GenericButtonSound::StaticDesc();
    InfoManager::StaticDesc();
    DropSocialMedia::StaticDesc();
    CameraDrift::StaticDesc();
}

} // namespace kestrin
