// XSLTemplate and XSLProcessor: a compiled style sheet, and the transforms
// made with it.
#include "platform/com/xml/text_internal.h"
#include "platform/com/xml/xslt_internal.h"

namespace qor_platform {
namespace xml {

namespace {

class XslTemplate;

// Gathers the settings of a transform in request_ and hands them to RunTransform. It shares
// ownership of the compiled sheet it was created with, so a later putref_stylesheet on the
// template does not affect it. It keeps the template alive, but the template holds no reference
// back, so no cycle forms.
class XslProcessor final : public ComObject<com::IXSLProcessor> {
 public:
  XslProcessor(Ref<com::IXSLTemplate> owner, Ref<DomNode> stylesheet,
               std::shared_ptr<CompiledStylesheet> sheet)
      : owner_(std::move(owner)), stylesheet_(std::move(stylesheet)) {
    request_.sheet = std::move(sheet);
    // Clearing a variant reads its type, so both must be initialised before a setter or the
    // destructor can clear them.
    com::VariantInit(&output_);
    com::VariantInit(&result_text_);
  }
  ~XslProcessor() override {
    com::VariantClear(&output_);
    com::VariantClear(&result_text_);
  }

  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXSLProcessor) {
      *out = static_cast<com::IXSLProcessor*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }

  com::HRESULT put_input(com::VARIANT input) override {
    const com::VARIANT* v = &input;
    // A script may pass a variable by reference; one level is unwrapped here.
    if (v->vt == (com::VT_BYREF | com::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    if (v->vt != com::VT_UNKNOWN && v->vt != com::VT_DISPATCH) return com::E_INVALIDARG;
    // punkVal serves both accepted types: the two pointers share the variant's storage, and an
    // IDispatch is an IUnknown.
    Ref<DomNode> node = DomNode::FromInterface(v->punkVal);
    if (!node) return com::E_INVALIDARG;
    request_.source = node;
    // The state is 0 without an input, 1 once there is one and 4 after a successful transform. A
    // failed transform leaves it as it was.
    ready_state_ = 1;
    return com::S_OK;
  }
  com::HRESULT get_input(com::VARIANT* input) override {
    if (!input) return com::E_INVALIDARG;
    com::VariantInit(input);
    if (!request_.source) return com::S_FALSE;
    input->vt = com::VT_DISPATCH;
    // The temporary Ref takes a reference for the caller, and Detach gives it up without releasing
    // it.
    input->pdispVal = static_cast<com::IDispatch*>(Ref<DomNode>(request_.source).Detach()->AsNode());
    return com::S_OK;
  }
  com::HRESULT get_ownerTemplate(com::IXSLTemplate** owner) override { return Hand(owner_.get(), owner); }
  com::HRESULT setStartMode(com::BSTR mode, com::BSTR namespace_uri) override {
    request_.start_mode = Utf8(mode);
    request_.start_mode_uri = Utf8(namespace_uri);
    return com::S_OK;
  }
  com::HRESULT get_startMode(com::BSTR* mode) override { return ReturnUtf8(request_.start_mode, mode); }
  com::HRESULT get_startModeURI(com::BSTR* uri) override {
    return ReturnUtf8(request_.start_mode_uri, uri);
  }
  com::HRESULT put_output(com::VARIANT output) override {
    const com::VARIANT* v = &output;
    if (v->vt == (com::VT_BYREF | com::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    // Empty or null removes the output document, and later results are kept as text again.
    if (v->vt == com::VT_EMPTY || v->vt == com::VT_NULL) return com::VariantClear(&output_);
    // A document receives the result tree; there are no streams here.
    if ((v->vt != com::VT_UNKNOWN && v->vt != com::VT_DISPATCH) || !v->punkVal) return com::E_INVALIDARG;
    // transform uses the stored pointer without checking it, so this test upholds the rule that
    // output_ is either empty or one of our own documents.
    Ref<DomNode> target = DomNode::FromInterface(v->punkVal);
    if (!target || !target->IsDocument()) return com::E_INVALIDARG;
    // The copy releases the document held before and takes its own reference to the new one.
    return com::VariantCopy(&output_, v);
  }
  com::HRESULT get_output(com::VARIANT* output) override {
    if (!output) return com::E_INVALIDARG;
    com::VariantInit(output);
    // Without an output document the caller gets the last text, which is an empty variant before
    // the first transform and after reset.
    return com::VariantCopy(output, output_.vt != com::VT_EMPTY ? &output_ : &result_text_);
  }
  com::HRESULT transform(com::VARIANT_BOOL* done) override {
    if (done) *done = com::VARIANT_FALSE;
    if (!request_.source) return com::E_FAIL;
    xmlDocPtr result = nullptr;
    std::string error;
    // Nothing old is replaced before this has succeeded, so on failure the output document, the
    // last text and the ready state stay as they were.
    com::HRESULT hr = RunTransform(request_, &result, &error);
    if (com::FAILED(hr)) return hr;
    if (output_.vt != com::VT_EMPTY) {
      Ref<DomNode> target = DomNode::FromInterface(output_.punkVal);
      // The new DomTree takes over result, which is why only the text branch frees it.
      target->ReplaceTree(std::make_shared<DomTree>(result));
    } else {
      std::u16string text;
      hr = ResultText(result, *request_.sheet, &text);
      xmlFreeDoc(result);
      if (com::FAILED(hr)) return hr;
      com::VariantClear(&result_text_);
      // The type is set after the pointer has been checked, so a failed allocation leaves
      // result_text_ empty and not a string without content.
      result_text_.bstrVal = AllocBstr(text);
      if (!result_text_.bstrVal) return com::E_OUTOFMEMORY;
      result_text_.vt = com::VT_BSTR;
    }
    ready_state_ = 4;
    if (done) *done = com::VARIANT_TRUE;
    return com::S_OK;
  }
  // Drops only the text result. The input, output document, parameters, objects and start mode
  // stay for the next transform.
  com::HRESULT reset() override {
    com::VariantClear(&result_text_);
    ready_state_ = request_.source ? 1 : 0;
    return com::S_OK;
  }
  com::HRESULT get_readyState(com::LONG* state) override {
    if (!state) return com::E_INVALIDARG;
    *state = ready_state_;
    return com::S_OK;
  }
  com::HRESULT addParameter(com::BSTR base_name, com::VARIANT value, com::BSTR namespace_uri) override {
    std::string name = Utf8(base_name);
    if (name.empty()) return com::E_INVALIDARG;
    std::string uri = Utf8(namespace_uri);
    // This is the form in which libxslt expects a qualified parameter name: size in the namespace
    // urn:a becomes {urn:a}size.
    if (!uri.empty()) name = "{" + uri + "}" + name;
    const com::VARIANT* v = &value;
    if (v->vt == (com::VT_BYREF | com::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    XsltParameter p;
    switch (v->vt) {
      case com::VT_EMPTY:
      // Removing the entry makes the style sheet's own default apply again. Removing a name that
      // was not set also succeeds.
      case com::VT_NULL: request_.parameters.erase(name); return com::S_OK;
      case com::VT_BOOL:
        p.kind = XsltParameter::kBoolean;
        p.boolean = v->boolVal != 0;
        break;
      case com::VT_BSTR:
        p.kind = XsltParameter::kString;
        p.text = Utf8(v->bstrVal);
        break;
      case com::VT_UNKNOWN:
      case com::VT_DISPATCH: {
        p.kind = XsltParameter::kNodes;
        // A single node becomes a set of one, and the break leaves the switch. Anything else has
        // to offer a node list.
        if (Ref<DomNode> node = DomNode::FromInterface(v->punkVal)) {
          p.nodes.push_back(node);
          break;
        }
        com::IXMLDOMNodeList* list = nullptr;
        if (!v->punkVal || com::FAILED(v->punkVal->QueryInterface(com::IID_IXMLDOMNodeList,
                                                                  reinterpret_cast<void**>(&list))))
          return com::E_INVALIDARG;
        com::LONG length = 0;
        list->get_length(&length);
        // The list is read once, here. The references in p.nodes keep those nodes, and later
        // changes to the list do not show; items that are not our nodes are skipped.
        for (com::LONG i = 0; i < length; ++i) {
          com::IXMLDOMNode* item = nullptr;
          if (list->get_item(i, &item) == com::S_OK && item) {
            if (Ref<DomNode> n = DomNode::FromInterface(item)) p.nodes.push_back(n);
            item->Release();
          }
        }
        list->Release();
        break;
      }
      default: {
        com::VARIANT number;
        com::VariantInit(&number);
        // Other types are turned into a double, so a VT_I4 of 5 becomes 5.0. A value that cannot
        // be converted is refused before the map is touched, and an earlier value of that name
        // survives.
        if (com::FAILED(com::VariantChangeType(&number, v, 0, com::VT_R8))) return com::E_INVALIDARG;
        p.kind = XsltParameter::kNumber;
        p.number = number.dblVal;
        break;
      }
    }
    request_.parameters[name] = std::move(p);
    return com::S_OK;
  }
  com::HRESULT addObject(com::IDispatch* object, com::BSTR namespace_uri) override {
    std::string uri = Utf8(namespace_uri);
    // Calls find an object by its namespace URI, so one is required. A second object under the
    // same URI replaces the first, and a null object removes it.
    if (uri.empty()) return com::E_INVALIDARG;
    if (!object) {
      request_.objects.erase(uri);
      return com::S_OK;
    }
    request_.objects[uri] = Ref<com::IDispatch>(object);
    return com::S_OK;
  }
  com::HRESULT get_stylesheet(com::IXMLDOMNode** stylesheet) override {
    return Hand(stylesheet_ ? stylesheet_->AsNode() : nullptr, stylesheet);
  }

 private:
  Ref<com::IXSLTemplate> owner_;
  Ref<DomNode> stylesheet_;
  TransformRequest request_;
  com::VARIANT output_;       // the document that receives results, or empty
  com::VARIANT result_text_;  // the last result as text
  com::LONG ready_state_ = 0;
};

// Holds a style sheet in two forms that change together: the DOM node that get_stylesheet returns,
// and the compiled sheet that processors share.
class XslTemplate final : public ComObject<com::IXSLTemplate> {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXSLTemplate) {
      *out = static_cast<com::IXSLTemplate*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }

  com::HRESULT putref_stylesheet(com::IXMLDOMNode* stylesheet) override {
    if (!stylesheet) {
      stylesheet_ = Ref<DomNode>();
      sheet_.reset();
      return com::S_OK;
    }
    Ref<DomNode> node = DomNode::FromInterface(stylesheet);
    if (!node) return com::E_INVALIDARG;
    std::string error;
    // Compiled before either member changes, so a faulty sheet leaves the previous one in force.
    // The compiler works on a copy of the node, so later edits to the DOM take effect only when
    // the sheet is set again.
    std::shared_ptr<CompiledStylesheet> sheet = CompileStylesheet(node.get(), &error);
    if (!sheet) return com::E_FAIL;
    stylesheet_ = node;
    sheet_ = std::move(sheet);
    return com::S_OK;
  }
  com::HRESULT get_stylesheet(com::IXMLDOMNode** stylesheet) override {
    return Hand(stylesheet_ ? stylesheet_->AsNode() : nullptr, stylesheet);
  }
  com::HRESULT createProcessor(com::IXSLProcessor** processor) override {
    if (!processor) return com::E_INVALIDARG;
    *processor = nullptr;
    // A successful putref_stylesheet with a node has to come first.
    if (!sheet_) return com::E_FAIL;
    *processor = new XslProcessor(Ref<com::IXSLTemplate>(this), stylesheet_, sheet_);
    return com::S_OK;
  }

 private:
  Ref<DomNode> stylesheet_;
  std::shared_ptr<CompiledStylesheet> sheet_;
};

}  // namespace

com::HRESULT NewXslTemplate(com::REFIID iid, void** out) {
  // Adopt takes over the reference the object starts with, and QueryInterface adds the caller's.
  // With an unsupported iid no second reference is made, and the object goes away with made.
  Ref<XslTemplate> made = Ref<XslTemplate>::Adopt(new XslTemplate());
  return made->QueryInterface(iid, out);
}

}  // namespace xml
}  // namespace qor_platform
