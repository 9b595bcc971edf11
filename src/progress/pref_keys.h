#pragma once
// Every preference key the game knows by a literal name. Components take most of them as the default of a key
// setting, so level data may point an instance elsewhere; the camera look reads "Controller" and "Touchpad"
// as fixed names.
namespace kestrin::prefkeys {

// Checkpoint pose (floats): position x, y, z and rotation quaternion x, y, z, w.
inline constexpr const char* kPosX = "KPX";
inline constexpr const char* kPosY = "KPY";
inline constexpr const char* kPosZ = "KPZ";
inline constexpr const char* kRotX = "KRX";
inline constexpr const char* kRotY = "KRY";
inline constexpr const char* kRotZ = "KRZ";
inline constexpr const char* kRotW = "KRW";

// Name of the level most recently started (string, absent: kMenuScene).
inline constexpr const char* kScene = "Kestrin_Scenes";
inline constexpr const char* kMenuScene = "Menu";

// Progress flag passed between scenes (int, 1 = met, anything else = not met).
inline constexpr const char* kTargetting = "ActiverTargetting";

// Settings (ints, absent: 0). Encodings:
//   Graphics 0, 1, 2 -> quality level 2, 1, 0      Shadows 0, 1, 2 -> high, medium, low resolution
//   Post 0 on, 1 off     HUD 0 shown, 1 hidden     FPS 0 -> 60, 1 -> 30 per second
//   Idioma 0 English, 1 Spanish, 2 Chinese, 3 Russian, 4 Japanese     GUI 0 none, 1 Xbox, 2 PlayStation 4
inline constexpr const char* kGraphics = "Kestrin_Graphics";
inline constexpr const char* kShadows = "Kestrin_Sahadows";
inline constexpr const char* kPost = "Kestrin_Post";
inline constexpr const char* kHud = "Kestrin_HUD";
inline constexpr const char* kFps = "Kestrin_FPS";
inline constexpr const char* kIdioma = "Kestrin_Idioma";
inline constexpr const char* kGui = "Kestrin_GUI";

// Look sensitivities and the ambient volume (floats).
inline constexpr const char* kController = "Controller"; // absent: 100
inline constexpr const char* kTouchpad = "Touchpad";     // absent: 0.1
inline constexpr const char* kFx = "FX";                 // absent: 0.5

// Volume sliders and volume appliers read this when their key is absent.
inline constexpr float kDefaultVolume = 0.5f;

} // namespace kestrin::prefkeys
