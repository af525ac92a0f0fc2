// libqor_skin.so: the look of every control and plug-in view. Styles give
// colours, fonts and images by name (the style manager over colour-and-font
// files and image lists), off-screen surfaces take the drawing, UTF-8 text
// goes out through the UTF-16 calls, and ".mox" catalogues translate the
// user-facing texts; windowless controls in panels make up every view.
//
// Everything runs on the UI thread unless a header says otherwise; only the
// singletons' creation is locked. Failures are reported by return values
// (the off-screen surface throws CResourceException where its header says).
// Style files and names are GBK; catalogue texts and text output are UTF-8.
// Headers named *_internal.h are the library's own.
#pragma once

// Style files.
#include "skin/style/color_table.h"    // ColorTable: the colours of a style's file
#include "skin/style/font_table.h"     // FontTable: the fonts of a style's file
#include "skin/style/image_manager.h"  // ImageManager: the bitmaps and image lists of a style

// The style manager.
#include "skin/style/qor_style_mgr.h"  // QorStyleMgr: the current style's entries by name
#include "skin/style/style_data.h"     // StyleData: one loaded style
#include "skin/style/style_list.h"     // StyleList, StyleInfo: the listed styles

// Drawing.
#include "skin/draw/dc_stats.h"      // sDCStats: a DC's text state, put back when it goes
#include "skin/draw/memo_dc.h"       // CMemoDC: off-screen surfaces
#include "skin/draw/plugin_title.h"  // PluginTitle: the title band of a plug-in view
#include "skin/draw/qor_draw.h"      // QorDraw: fills, bars, marks, icons, axes, rich text
#include "skin/draw/qor_text_out.h"  // QorTextOut: UTF-8 text on a DC, UTF-8 captions

// Controls.
#include "skin/controls/control_types.h"  // _DMouseEvent, _DKeyEvent, ControlCommands, DockStyles, style bits
#include "skin/controls/panel_context.h"  // PanelContext: what a view's top panel shares with its tree
#include "skin/controls/qor_button.h"     // QorButton: push and toggle buttons
#include "skin/controls/qor_control.h"    // QorControl: the control base
#include "skin/controls/qor_head_ctrl.h"  // QorHeadCtrl: column headers with splitters
#include "skin/controls/qor_line.h"       // QorLine: separator lines
#include "skin/controls/qor_panel.h"      // QorPanel: containers, docking, clipping, mouse routing
#include "skin/controls/qor_property.h"   // QorProperty: values bound to a getter and a setter
#include "skin/controls/qor_row.h"        // QorRow: a list's record row
#include "skin/controls/qor_splitter.h"   // QorSplitter: bars that size their neighbour
#include "skin/controls/qor_tab.h"        // QorTabCtrl, QorTab: tabs
#include "skin/controls/qor_title.h"      // QorTitle, QorSortTitle: column titles
#include "skin/controls/qor_wnd_box.h"    // QorWndBox: a native window over a control

// Market data of a view's panels.
#include "skin/data/qor_panel_dataman.h"  // QorPanelDataman: named request tasks

// Scrolling, lists, popups, links and layout scripts.
#include "skin/link/qor_link_controls.h"  // QorControlContainer, QorCheckBox, QorTextLink: drawn link items
#include "skin/list/qor_list_ctrl.h"      // QorListCtrl, ListCellInfo: the virtual list
#include "skin/popup/qor_menu_button.h"  // QorMenuButton, QorMenuItem: a button with a drop-down menu
#include "skin/popup/qor_tooltip.h"      // QorToolTip: the tip window
#include "skin/script/layout_script.h"   // RunLayoutScript, CreateControl: layout scripts and the factory
#include "skin/scroll/plugin_scroll_bar.h"  // PluginScrollBar: the scroll bar a view drives itself
#include "skin/scroll/qor_scrollbar.h"      // QorScrollbar: the scroll bar control
#include "skin/web/qor_web_browser.h"       // QorWebBrowser: the place of a web page

// The style dialog.
#include "skin/style_dialog/skin_module.h"  // SkinModule: the library's module and dialog resources
#include "skin/style_dialog/style_dlg.h"    // CStyleDlg: choosing and editing a style

// Translations.
#include "skin/intl/qor_intl.h"  // QorIntl: the ".mox" language catalogue
