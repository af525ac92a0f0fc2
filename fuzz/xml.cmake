# The XML DOM through its wrappers: LoadXML, byte loads and XPath queries.
qor_fuzz_target(xml_dom SOURCES xml_dom_fuzz.cpp LINK qor_base_obj)
