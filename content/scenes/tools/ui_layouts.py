"""The screen layout of the Menu and of the Facility's HUD and panels, written into their level files.

Canvases use a 1280x720 reference matched on height, so a layout is 720 units tall on every screen and
wider screens (a 2400x1080 phone is 1600 units wide) only add room at the sides. The Menu's canvas expands
instead: it never gets narrower than 1280 units, so on a 4:3 or 16:10 screen its two columns keep apart
and the extra height goes above and below them."""
import os

from ui_layout_edit import CANVAS, FULL, edit, rect, top_left

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.dirname(HERE)

LEFT = {'alignment': 'Left'}
# Sprites (written by tools/facility_gen); an image keeps its round flat face when its sprite cannot be read.
ROUND_BUTTON = {'sprite': 'ui/button_round.png', 'round': True}
TANK_ICON = {'sprite': 'ui/tank_icon.png', 'round': True, 'raycastTarget': False}


def label():
    return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def caption_of(dropdown):
    # The chosen entry, left in the box; the arrow keeps the right end.
    return rect([0, 0], [1, 1], [0, 0.5], [16, 0], [-56, 0])


def band(x, y, w, h):
    """A rect at (x, y) of a 720-unit band centred on the screen's height: where a 16:9 screen's top is."""
    return rect([0, 0.5], [0, 0.5], [0, 0], [x, y - 360], [w, h])


def centred(x, y, w, h):
    return rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [x, y], [w, h])


# The pause settings' rows: effects and music volume, look and touch sensitivity.
SETTING_ROWS = [('fx', -130), ('music', -60), ('look', 10), ('touch', 80)]


def menu():
    # The Menu expands rather than matching height: below 16:9 its canvas keeps 1280 units of width (the two
    # columns need them) and the screen's extra height goes above and below the 720-unit band.
    ch = {
        'mn_menu': ([dict(CANVAS, screenMatchMode='Expand'), FULL], {}),
        'mn_main': ([rect([0, 0.5], [0, 0.5], [0, 0.5], [64, 0], [420, 720])], {}),
        'mn_title': ([top_left(0, 56, 420, 80)], {'Text': LEFT}),
        'mn_settings': ([rect([1, 0.5], [1, 0.5], [1, 0.5], [-56, 0], [640, 720])], {}),
        'mn_social': ([band(64, 452, 260, 48)], {}),
        'mn_social_value': ([caption_of('mn_social')], {'Text': LEFT}),
        'mn_social_open': ([band(336, 452, 148, 48)], {}),
        'mn_social_open_label': ([label()], {'Text': {'fontSize': 18}}),
        'mn_info_gate': ([band(64, 516, 420, 48)], {'InputField': {'placeholder': 'Archive code', 'fontSize': 18}}),
        'mn_info': ([band(64, 580, 420, 120)], {'Text': LEFT}),
        'mn_info_error': ([band(64, 580, 420, 40)], {'Text': {'alignment': 'Left', 'color': [1, 0.35, 0.3, 1]}}),
        'mn_loading_screen': ([CANVAS, FULL], {}),
        'mn_loading_track': ([rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -150], [760, 16])], {}),
        'mn_loading_bar': ([rect([0.5, 1], [0.5, 1], [0.5, 1], [0, -150], [760, 16])], {}),
        # The delay screen covers the loading text but leaves the full bar showing below it.
        'mn_delay_screen': ([CANVAS, rect([0, 0], [1, 0.75], [0.5, 0.5], [0, 0], [0, 0])], {}),
        'mn_pad_xbox': ([top_left(200, 600, 240, 100)], {}),
        'mn_pad_ps4': ([top_left(200, 600, 240, 100)], {}),
    }
    for i, (b, _) in enumerate([('new', 0), ('continue', 1), ('quit', 2)]):
        ch['mn_btn_' + b] = ([top_left(0, 196 + 72 * i, 420, 58)], {})
        ch['mn_btn_%s_label' % b] = ([label()], {})
    rows = ['graphics', 'shadows', 'post', 'hud', 'fps', 'language', 'gamepad', 'fx', 'music', 'look', 'touch']
    for i, r in enumerate(rows):
        y = 36 + 50 * i
        ch['mn_set_%s_caption' % r] = ([top_left(0, y, 280, 42)], {'Text': LEFT})
        ch['mn_set_' + r] = ([top_left(300, y, 340, 42)], {})
        if i < 7:
            ch['mn_set_%s_value' % r] = ([caption_of(r)], {'Text': LEFT})
    new = [('mn_loading_screen', [{
        'id': 'mn_loading_track', 'name': 'Loading Bar Track', 'parent': 'mn_loading_screen',
        'components': [{'type': 'Image', 'color': [0.18, 0.18, 0.2, 1]}]}])]
    edit(os.path.join(SCENES, 'Menu.json'), ch, new)


def facility():
    f = os.path.join(SCENES, 'facility')
    edit(os.path.join(f, 'player.json'), {
        'pl_touch_controls': ([CANVAS, FULL], {}),
        'pl_joystick': ([rect([0, 1], [0, 1], [0, 1], [96, -64], [230, 230])], {}),
        'pl_look_field': ([rect([0.42, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])], {}),
        'pl_run_button': ([rect([1, 1], [1, 1], [1, 1], [-80, -96], [124, 124]),
                           {'type': 'Text', 'text': 'RUN', 'fontSize': 22}], {'Image': ROUND_BUTTON}),
        'pl_pause_button': ([rect([1, 0], [1, 0], [1, 0], [-36, 28], [76, 76]),
                             {'type': 'Text', 'text': 'II', 'fontSize': 30}], {'Image': ROUND_BUTTON}),
        'pl_hud': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [24, 24])],
                   {'Image': {'sprite': 'ui/crosshair.png', 'round': True, 'raycastTarget': False,
                              'color': [1, 1, 1, 0.8]}}),
        # Over every other panel, the code panel's among them, which may be open when the game is paused.
        'pl_pause': ([dict(CANVAS, sortingOrder=10), FULL], {}),
        'pl_pause_panel': ([FULL, {'type': 'Image', 'color': [0, 0, 0, 0.6]}], {}),
        # The pause choices in a column, and the settings over the same backdrop.
        'pl_pause_menu': ([FULL], {}),
        'pl_pause_title': ([centred(0, -150, 600, 80)], {'Text': {'fontSize': 44}}),
        'pl_resume': ([centred(0, -40, 300, 64)], {'Text': {'fontSize': 26}}),
        'pl_pause_to_settings': ([centred(0, 40, 300, 64)], {'Text': {'fontSize': 26}}),
        'pl_pause_to_menu': ([centred(0, 120, 300, 64)], {'Text': {'fontSize': 26}}),
        'pl_pause_settings': ([FULL], {}),
        'pl_set_title': ([centred(0, -220, 600, 70)], {'Text': {'fontSize': 40}}),
        **{'pl_set_%s_caption' % k: ([centred(-170, y, 300, 42)], {'Text': {'fontSize': 20, **LEFT}})
           for k, y in SETTING_ROWS},
        **{'pl_set_%s' % k: ([centred(170, y, 320, 42)], {}) for k, y in SETTING_ROWS},
        'pl_set_back': ([centred(0, 180, 300, 64)], {'Text': {'fontSize': 26}}),
    })
    edit(os.path.join(f, 'scripting.json'), {
        'sc_hud': ([rect([0, 0], [0, 0], [0, 0], [40, 112], [216, 60])], {}),
        'sc_icon_1': ([rect([0, 0.5], [0, 0.5], [0, 0.5], [0, 0], [56, 56])], {'Image': TANK_ICON}),
        'sc_icon_2': ([rect([0, 0.5], [0, 0.5], [0, 0.5], [76, 0], [56, 56])], {'Image': TANK_ICON}),
        'sc_icon_3': ([rect([0, 0.5], [0, 0.5], [0, 0.5], [152, 0], [56, 56])], {'Image': TANK_ICON}),
        'sc_code_ui': ([CANVAS, FULL], {}),
        'sc_code_backdrop': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -10], [540, 360])], {}),
        'sc_code_title': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -140], [480, 44])], {}),
        'sc_code_field': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, -60], [440, 76])],
                          {'InputField': {'fontSize': 36, 'placeholder': '- - - -'}}),
        'sc_code_ok': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 16], [440, 40])], {'Text': {'fontSize': 26}}),
        'sc_code_error': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 16], [440, 40])], {'Text': {'fontSize': 26}}),
        'sc_code_skip': ([rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 100], [220, 58]),
                          {'type': 'Text', 'text': 'Skip', 'fontSize': 22}], {}),
    }, [('sc_code_ui', [
        {'id': 'sc_code_backdrop', 'name': 'Code panel backdrop', 'parent': 'sc_code_ui',
         'components': [{'type': 'Image', 'color': [0.03, 0.05, 0.04, 0.88]}]},
        {'id': 'sc_code_title', 'name': 'Code panel title', 'parent': 'sc_code_ui',
         'components': [{'type': 'Text', 'text': 'ENTER THE CODE', 'fontSize': 24, 'color': [0.5, 1, 0.6, 1]}]}])])
    edit(os.path.join(f, 'progress.json'), {
        # The plate's darkness is in its sprite, so the diskette on it keeps its colours.
        'pr_save_notice': ([rect([1, 0], [1, 0], [1, 0], [-132, 28], [220, 56])],
                           {'Text': {'fontSize': 22}, 'Image': {'color': [1, 1, 1, 1]}}),
        'pr_black_screen': ([FULL], {}),
        'pr_fade_out': ([FULL], {}),
        'pr_hud': ([FULL], {'Image': {'raycastTarget': False}}),
        # 520 wide: on a 4:3 screen (960 units) they end before the saving notice at the top right begins.
        'pr_hud_objective': ([top_left(40, 28, 520, 40)], {'Text': LEFT}),
        'pr_targetting_hint': ([top_left(40, 68, 520, 34)], {'Text': {'alignment': 'Left', 'color': [1, 0.4, 0.3, 1]}}),
    })
    edit(os.path.join(f, 'characters.json'), {'ch_black_screen': ([FULL], {})})


if __name__ == '__main__':
    menu()
    facility()
