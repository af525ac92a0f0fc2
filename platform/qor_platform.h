// libqor_platform.so: our own layer for the platform interfaces Linux lacks,
// one shared library so that a process has one window table and one handle
// table.
//
// Stand-ins of Win32 keep Win32's names and manners in win:: (a BOOL or what
// Win32 returns, and the last error on failure); MFC, GDI, COM and the
// component model's names are in mfc::, gdi::, com:: and xpcom::; what is our
// own invention (the handle table, the GBK helpers, path conversion,
// whole-file reads, byte-order coding, the test hooks and clock controls, the
// component registry and runtime) is in qor_platform::; the SPDY framing that
// a SPDY library would give is in spdy::. All text is GBK unless a name says
// UTF-8 or UTF-16. Each header below states its own contract;
// headers named *_internal.h are the library's own.
#pragma once

// Integer and handle types, errors, synchronisation and threads.
#include "platform/debug/check.h"           // QOR_DCHECK, on in sanitizer and debug builds
#include "platform/debug/poison.h"          // QOR_POISON for pools under AddressSanitizer
#include "platform/debug/thread_checker.h"  // thread-affine objects
#include "platform/sync/process_barrier.h"  // a barrier on every thread of the process
#include "platform/win/clock.h"             // tick, performance and wall clocks; test controls
#include "platform/win/completion_port.h"   // the completion-port queue
#include "platform/win/critical_section.h"  // the recursive critical section
#include "platform/win/event.h"             // events and waits on several
#include "platform/win/interlocked.h"       // interlocked operations
#include "platform/win/last_error.h"        // the calling thread's last error
#include "platform/win/system_info.h"       // processors and system times
#include "platform/win/system_metrics.h"    // screen sizes, which tests set
#include "platform/win/thread.h"            // threads with a timed join
#include "platform/win/types.h"             // DWORD, BOOL, WPARAM ..., HCURSOR, HMENU, HMODULE

// Windows, messages, timers and input, without a display.
#include "platform/win/handle_table.h"   // ids for objects that travel in the process
#include "platform/win/input.h"          // injected input, focus, capture, key state
#include "platform/win/message_ids.h"    // message numbers and virtual keys
#include "platform/win/message_queue.h"  // posting, sending, getting and waiting
#include "platform/win/paint.h"          // invalid regions and painting
#include "platform/win/rect.h"           // the rectangle functions
#include "platform/win/timer.h"          // window and thread timers
#include "platform/win/window.h"         // classes, windows, surfaces
#include "platform/win/window_types.h"   // window handles, records and constants

// The desktop's stand-ins, answered by test hooks.
#include "platform/win/clipboard.h"      // the clipboard
#include "platform/win/color_dialog.h"   // the colour dialog
#include "platform/win/cursor.h"         // cursors and the cursor position
#include "platform/win/folder_dialog.h"  // the folder-browse dialog
#include "platform/win/message_box.h"    // message boxes
#include "platform/win/popup_menu.h"     // popup menus

// The process and its surroundings.
#include "platform/win/console.h"       // the console and its colours
#include "platform/win/debug_output.h"  // debugger output and its capture
#include "platform/win/module.h"        // program and library folders, loading libraries
#include "platform/win/process.h"       // the calling process
#include "platform/win/profile.h"       // private-profile ".ini" files
#include "platform/win/resource.h"      // each module's bitmap and dialog resources
#include "platform/win/settings.h"      // the settings file standing in for the registry
#include "platform/win/socket_options.h"  // socket options of the network kernel
#include "platform/win/user_name.h"       // the name of the user the process runs as

// The network.
#include "platform/net/listener_owner.h"  // who owns the listener a loopback connection reaches

// Text.
#include "platform/text/code_page.h"  // code pages 936, UTF-8 and UTF-16
#include "platform/text/dbcs.h"       // GBK text character by character

// Files.
#include "platform/file/descriptor.h"       // descriptors handed out by the file layer
#include "platform/file/dir_list.h"         // folder listings sorted by name
#include "platform/file/file.h"             // files with Windows' sharing rules
#include "platform/file/file_error.h"       // the file layer's error codes
#include "platform/file/file_ops.h"         // attributes, delete, move, copy, folders
#include "platform/file/file_view.h"        // read-only views of open files
#include "platform/file/native_path.h"      // system names to Linux paths and back
#include "platform/file/read_whole_file.h"  // one whole file into memory
#include "platform/file/safe_replace.h"     // a file replaced by its finished new copy, with a backup
#include "platform/file/stdio_file.h"       // C streams over files of the file layer
#include "platform/file/wildcard.h"         // file-name patterns
#include "platform/file/write_all.h"        // every byte to a descriptor

// Binary formats.
#include "platform/bytes/big_endian.h"     // big-endian (network order) words, cursor and writer
#include "platform/bytes/little_endian.h"  // little-endian words, bounded cursor and writer

// SPDY framing.
#include "platform/spdy/errors.h"          // the framer's error codes
#include "platform/spdy/frame.h"           // frame types, flags, codes, decoded control frames
#include "platform/spdy/protocol_names.h"  // "spdy/2" and "spdy/3" for ALPN and NPN
#include "platform/spdy/session.h"         // client and server sessions: receive, submit, send

// Drawing with GDI's rules.
#include "platform/gdi/bitmap.h"          // 32-bit pixels (0x00RRGGBB words)
#include "platform/gdi/bitmaps.h"         // HBITMAP: 32-bit and monochrome bitmaps
#include "platform/gdi/blit.h"            // PatBlt, BitBlt, StretchBlt, TransparentBlt
#include "platform/gdi/bmp.h"             // reading bitmap files and packed DIBs
#include "platform/gdi/call_log.h"        // the recording DC: a log of drawing calls
#include "platform/gdi/colors.h"          // the system colours
#include "platform/gdi/dc.h"              // device contexts, their modes and clipping
#include "platform/gdi/draw.h"            // lines, shapes and pixels
#include "platform/gdi/draw_text.h"       // DrawText and DrawTextEx
#include "platform/gdi/font_table.h"      // the families that draw each face; the test face
#include "platform/gdi/gdi_types.h"       // handles, COLORREF, records and constants
#include "platform/gdi/image_list.h"      // image lists
#include "platform/gdi/load_image.h"      // LoadImage and LoadBitmap
#include "platform/gdi/objects.h"         // pens, brushes, fonts, regions, stock objects
#include "platform/gdi/png.h"             // PNG through libpng
#include "platform/gdi/text.h"            // text output, metrics and extents
#include "platform/gdi/window_surface.h"  // window DCs and client bitmaps

// MFC classes.
#include "platform/mfc/app.h"                 // CWinApp and AfxWinInit
#include "platform/mfc/array.h"               // CArray, CDWordArray, CWordArray, CStringArray
#include "platform/mfc/client_dc.h"           // CClientDC, CWindowDC, CPaintDC
#include "platform/mfc/controls.h"            // CButton, CStatic, CListBox, CComboBox
#include "platform/mfc/dc.h"                  // CDC: output and attribute handles
#include "platform/mfc/dialog.h"              // CDialogEx, dialog templates, the modal loop
#include "platform/mfc/exception.h"           // CException, COleException, CInvalidArgException
#include "platform/mfc/file.h"                // CFile
#include "platform/mfc/file_find.h"           // CFileFind
#include "platform/mfc/font_dialog.h"         // CFontDialog over its hook
#include "platform/mfc/gdi_object.h"          // CPen, CBrush, CFont, CBitmap, CRgn
#include "platform/mfc/geometry.h"            // CPoint, CSize, CRect
#include "platform/mfc/image_list.h"          // CImageList
#include "platform/mfc/menu.h"                // CMenu over the popup-menu hook
#include "platform/mfc/message_box.h"         // AfxMessageBox
#include "platform/mfc/module_state.h"        // the instance and resource modules
#include "platform/mfc/object.h"              // CObject, run-time classes, CCmdTarget
#include "platform/mfc/resource_exception.h"  // CResourceException
#include "platform/mfc/stdio_file.h"          // CStdioFile: buffered lines, text and binary mode
#include "platform/mfc/string.h"              // CString (GBK bytes)
#include "platform/mfc/win_thread.h"          // CWinThread, the thread's main window
#include "platform/mfc/wnd.h"                 // CWnd: window objects and their handlers

// COM and the XML DOM.
#include "platform/com/bstr.h"            // BSTR
#include "platform/com/class_registry.h"  // creation by class id and ProgID, the class registry
#include "platform/com/com_error.h"       // _com_error
#include "platform/com/dispatch.h"        // IDispatch
#include "platform/com/guid.h"            // GUIDs
#include "platform/com/msxml.h"           // the XML DOM's interfaces
#include "platform/com/msxml_ids.h"       // the DOM's interface and class ids
#include "platform/com/type_lib.h"        // type libraries (none registered)
#include "platform/com/types.h"           // HRESULT and its codes
#include "platform/com/unknown.h"         // IUnknown
#include "platform/com/variant.h"         // VARIANT and its conversions
#include "platform/com/variant_t.h"       // _variant_t

// The plug-in interface between a browser and a plug-in library.
#include "platform/npapi/runtime.h"  // identifiers, strings, variants, objects and classes
#include "platform/npapi/tables.h"   // the plug-in's and the browser's tables, the exports
#include "platform/npapi/types.h"    // results, instances, windows, streams, variables

// The component model of the browser components.
#include "platform/xpcom/contract_ids.h"   // the maker's domain and contract ids
#include "platform/xpcom/main_thread.h"    // the runtime's life, NS_DispatchToMainThread, the pump
#include "platform/xpcom/module.h"         // module records, factories, NSGetModule, the generic module
#include "platform/xpcom/page_callback.h"  // the page's callback object
#include "platform/xpcom/registry.h"       // loading modules, creation by contract id
#include "platform/xpcom/runnable.h"       // nsIRunnable and nsRunnable
#include "platform/xpcom/strings.h"        // UTF-16 and UTF-8 strings in and out
#include "platform/xpcom/supports.h"       // nsISupports
#include "platform/xpcom/types.h"          // nsID, nsresult and the codes
#include "platform/xpcom/variant.h"        // nsIVariant and nsIWritableVariant
