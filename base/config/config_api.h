// The plain exports over configuration documents, their nodes and profile
// stores, under their undecorated names, for callers that cannot use the
// classes. Each checks its handle and forwards to the class of the same
// operation (base/config/cfg_help.h, cfg_node.h, simple_config.h).
//
// Handles (all void*):
// - document: a CCfgHelp made by GetConfig, freed by ReleaseConfig;
// - node: a CCfgNode of a document, never freed by the caller;
// - profile: a CSimpleConfig made by Simple_GetConfig, freed by
//   Simple_ReleaseConfig; GetSystemConfig's store belongs to the library
//   and is never released. A profile handle begins with its document
//   handle, so every Config_ function takes a profile handle too;
// - list: names (std::string items) or entries (CSimpleConfig::Entry
//   items), made by an enumeration, freed by its release; never empty, and
//   a copy, valid after the document changes. An item is the address of one
//   element; Begin and Next walk forwards, End and Prev backwards.
//
// Texts come back by one of three conventions, into a buffer (may be null)
// whose size in bytes the int at `size` holds:
// - T1: an empty text sets the size to 0 and gives false; else the size
//   becomes length + 1, and a null buffer gives true, a buffer of at least
//   that size gets the text and its zero (true), a smaller one nothing (false);
// - T2: as T1, but an empty text is copied as one (size 1);
// - T3: as T2, but a null item sets the size to 0 and gives false.
// Bytes (Simple_SGetProfileBinary): a failed read sets the size to 0 and
// gives false; else the size becomes the byte count, and a null buffer
// gives true, a smaller one false, a large enough one the bytes (true).
//
// A null handle (or a document handle without a document) gives the null,
// false, -1 or default result without effect. Nothing throws or logs.
// Texts returned as const char* belong to the document and last while the
// node holds them unchanged.
#pragma once

#include "qor_base_export.h"

extern "C" {

// Documents.
QOR_BASE_API void* GetConfig(const char* name);
QOR_BASE_API void ReleaseConfig(void* config);
QOR_BASE_API bool Config_Save(void* config);
QOR_BASE_API void Config_Reload(void* config);
QOR_BASE_API bool Config_GetCurrentPath(void* config, char* buffer, int* size);      // T1
QOR_BASE_API bool Config_GetPath(void* config, char* buffer, int* size, bool user);  // T1
QOR_BASE_API void* Config_RootNode(void* config);
QOR_BASE_API void* Config_NodeFromPath(void* config, const char* path);
QOR_BASE_API void* Config_Parent(void* config, void* node);
QOR_BASE_API void* Config_FirstChild(void* config, void* node, const char* name);
QOR_BASE_API void* Config_NextSiblingNode(void* config, void* node, const char* name);
QOR_BASE_API void* Config_InsertEndChild(void* config, void* node, const char* name);
QOR_BASE_API void* Config_InsertBeforeChild(void* config, void* node, const char* name);
QOR_BASE_API void* Config_InsertAfterChild(void* config, void* node, const char* name);
QOR_BASE_API void Config_Remove(void* config, void* node);

// Nodes.
QOR_BASE_API void CfgNode_SetValue(void* node, const char* text);
QOR_BASE_API void CfgNode_SetString(void* node, const char* name, const char* text);
QOR_BASE_API void CfgNode_SetInt(void* node, const char* name, int value);
QOR_BASE_API void CfgNode_SetFloat(void* node, const char* name, float value);
QOR_BASE_API void CfgNode_SetDouble(void* node, const char* name, double value);
QOR_BASE_API void CfgNode_SetBool(void* node, const char* name, bool value);
QOR_BASE_API const char* CfgNode_GetString(void* node, const char* name);
QOR_BASE_API const char* CfgNode_GetValue(void* node);
QOR_BASE_API bool CfgNode_GetContentText(void* node, char* buffer, int* size);  // T2
// A null node stores the default and gives false.
QOR_BASE_API bool CfgNode_GetInt(void* node, const char* name, int* out, int def);
QOR_BASE_API bool CfgNode_GetFloat(void* node, const char* name, float* out, float def);
QOR_BASE_API bool CfgNode_GetDouble(void* node, const char* name, double* out, double def);
QOR_BASE_API bool CfgNode_GetBool(void* node, const char* name, bool* out, bool def);
QOR_BASE_API void CfgNode_RemoveAttribute(void* node, const char* name);
QOR_BASE_API const char* CfgNode_GetNodeName(void* node);
QOR_BASE_API void CfgNode_SetNodeName(void* node, const char* name);
// The CConfig that owns the node.
QOR_BASE_API void* CfgNode_GetConfig(void* node);
// A name list of the node's attributes; null when it has none.
QOR_BASE_API void* CfgNode_EnumAttributeHandle(void* node);
QOR_BASE_API void* CfgNode_AttributeBegin(void* list);
QOR_BASE_API void* CfgNode_AttributeEnd(void* list);
QOR_BASE_API void* CfgNode_AttributeNext(void* list, void* item);
QOR_BASE_API void* CfgNode_AttributePrev(void* list, void* item);
QOR_BASE_API bool CfgNode_AttributeName(void* item, char* buffer, int* size);  // T3
QOR_BASE_API void CfgNode_AttributeRelease(void* list);

// Profile stores.
QOR_BASE_API void* Simple_GetConfig(const char* name, int mode);
QOR_BASE_API void Simple_ReleaseConfig(void* profile);
QOR_BASE_API bool Simple_Save(void* profile);
QOR_BASE_API void Simple_Reload(void* profile);
QOR_BASE_API int Simple_SGetProfileType(void* profile, const char* section, const char* entry);
QOR_BASE_API int Simple_SGetProfileInt(void* profile, const char* section, const char* entry, int def);
QOR_BASE_API bool Simple_SWriteProfileInt(void* profile, const char* section, const char* entry,
                                          int value);
// The text SGetProfileString gives, the default included (T1).
QOR_BASE_API bool Simple_SGetProfileString(void* profile, const char* section, const char* entry,
                                           char* buffer, int* size, const char* def);
QOR_BASE_API bool Simple_SWriteProfileString(void* profile, const char* section, const char* entry,
                                             const char* text);
QOR_BASE_API bool Simple_SGetProfileBinary(void* profile, const char* section, const char* entry,
                                           unsigned char* buffer, int* size);
QOR_BASE_API bool Simple_SWriteProfileBinary(void* profile, const char* section, const char* entry,
                                             unsigned char* bytes, int count);
QOR_BASE_API bool Simple_SDeleteSection(void* profile, const char* section);
QOR_BASE_API bool Simple_SDeleteEntry(void* profile, const char* section, const char* entry);
// A name list of the section's sub-sections; null when there are none.
QOR_BASE_API void* Simple_EnumSectionHandle(void* profile, const char* section);
QOR_BASE_API void* Simple_EnumSectionBegin(void* list);
QOR_BASE_API void* Simple_EnumSectionEnd(void* list);
QOR_BASE_API void* Simple_EnumSectionNext(void* list, void* item);
QOR_BASE_API void* Simple_EnumSectionPrev(void* list, void* item);
QOR_BASE_API bool Simple_EnumSectionName(void* item, char* buffer, int* size);  // T3
QOR_BASE_API void Simple_EnumSectionRelease(void* list);
// An entry list of the section's typed entries; null when there are none.
QOR_BASE_API void* Simple_EnumEntryHandle(void* profile, const char* section);
QOR_BASE_API void* Simple_EnumEntryBegin(void* list);
QOR_BASE_API void* Simple_EnumEntryEnd(void* list);
QOR_BASE_API void* Simple_EnumEntryNext(void* list, void* item);
QOR_BASE_API void* Simple_EnumEntryPrev(void* list, void* item);
QOR_BASE_API bool Simple_EnumEntryName(void* item, char* buffer, int* size);  // T3
// A null item stores -1 and gives false.
QOR_BASE_API bool Simple_EnumEntryType(void* item, int* out);
QOR_BASE_API void Simple_EnumEntryRelease(void* list);
QOR_BASE_API void* GetSystemConfig();

}  // extern "C"
