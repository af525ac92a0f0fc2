# Websocket: the frame reader and the two handshake parsers, fed peer bytes.
qor_fuzz_target(ws_frames SOURCES ws_frames_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(ws_client_handshake SOURCES ws_client_handshake_fuzz.cpp LINK qor_base_obj)
qor_fuzz_target(ws_server_handshake SOURCES ws_server_handshake_fuzz.cpp LINK qor_base_obj)
