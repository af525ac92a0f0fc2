/*
 * Implements the collections the DOM hands out: child lists, fixed node lists, XPath selections,
 * and maps of attributes, entities and notations. Two base classes answer the shared interface
 * calls and keep the cursor of nextNode and reset, while subclasses supply Count and At. Lists
 * find raw libxml2 nodes, which HandNode wraps just before they leave; maps get DomNode objects
 * from At directly. A child list follows the live tree, whereas static lists and selections hold
 * stored nodes. A selection searches again when its expression, context or namespaces are set.
 */
#include <libxml/hash.h>

#include <algorithm>
#include <cstring>

#include "platform/com/xml/node_list_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/com/xml/xpath_internal.h"

namespace qor_platform {
namespace xml {

namespace {

com::HRESULT LongOut(size_t value, com::LONG* out) {
  if (!out) return com::E_INVALIDARG;
  *out = static_cast<com::LONG>(value);
  return com::S_OK;
}

// The shared answers of a list over nodes that a subclass counts and finds.
template <class Interface>
class NodeListBase : public ComObject<Interface> {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXMLDOMNodeList ||
        iid == Interface::kIid) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::HRESULT get_item(com::LONG index, com::IXMLDOMNode** node) override {
    if (!node) return com::E_INVALIDARG;
    *node = nullptr;
    if (index < 0) return com::S_FALSE;
    return HandNode(At(static_cast<size_t>(index)), node);
  }
  com::HRESULT get_length(com::LONG* length) override { return LongOut(Count(), length); }
  com::HRESULT nextNode(com::IXMLDOMNode** node) override {
    if (!node) return com::E_INVALIDARG;
    xmlNodePtr n = At(position_);
    // The cursor stops at the end instead of running past it: a child appended to a live list
    // after nextNode gave null is returned by the next call.
    if (n) ++position_;
    return HandNode(n, node);
  }
  com::HRESULT reset() override {
    position_ = 0;
    return com::S_OK;
  }
  com::HRESULT get__newEnum(com::IUnknown** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return com::E_NOTIMPL;
  }

 protected:
  // origin_ is declared before tree_ and so initialised first; tree_ must be read through the
  // member because the parameter has already been moved from.
  explicit NodeListBase(Ref<DomNode> origin) : origin_(std::move(origin)), tree_(origin_->tree()) {}
  virtual size_t Count() = 0;
  virtual xmlNodePtr At(size_t index) = 0;  // null past the end

  // The object of a node of tree_.
  com::HRESULT HandNode(xmlNodePtr n, com::IXMLDOMNode** out) {
    if (!out) return com::E_INVALIDARG;
    *out = nullptr;
    Ref<DomNode> d = DomNode::Of(origin_->document(), tree_, n);
    if (!d) return com::S_FALSE;
    *out = d.Detach()->AsNode();
    return com::S_OK;
  }

  Ref<DomNode> origin_;
  // The tree the listed nodes belong to: kept alive with them, also when the
  // origin (a document) has since loaded another.
  TreeRef tree_;
  size_t position_ = 0;
};

// A live view of a parent's children: Count and At go to the tree on each call, so additions and
// removals show at once, and Count costs a full walk.
class ChildList final : public NodeListBase<com::IXMLDOMNodeList> {
 public:
  explicit ChildList(Ref<DomNode> parent) : NodeListBase(std::move(parent)) {}

 private:
  size_t Count() override {
    tree_ = origin_->tree();
    size_t n = 0;
    if (xmlNodePtr p = origin_->ChildParent())
      for (xmlNodePtr c = DomFirstChild(p); c; c = DomNext(c)) ++n;
    return n;
  }
  // Loops that read item 0, 1, 2 ... go on from the last item found while
  // the tree has not changed.
  xmlNodePtr At(size_t index) override {
    tree_ = origin_->tree();  // a document's children are those of its latest load
    xmlNodePtr p = origin_->ChildParent();
    if (!p) return nullptr;
    xmlNodePtr c;
    size_t i;
    // The walk only goes forwards, so the cache helps only at or after cached_index_: after item
    // 4, item 5 takes one step, while item 2 starts again at the first child. A different
    // generation means the tree has changed and the cached node may have moved or gone, so that
    // also forces a restart.
    if (cached_ && cached_tree_ == tree_ && generation_ == tree_->generation && cached_index_ <= index) {
      c = cached_;
      i = cached_index_;
    } else {
      c = DomFirstChild(p);
      i = 0;
    }
    for (; c && i < index; ++i) c = DomNext(c);
    // A miss past the end leaves the cache on the last node found, so a loop that ends by reading
    // one item too many costs a single extra step.
    if (c) {
      cached_ = c;
      cached_index_ = index;
      cached_tree_ = tree_;
      generation_ = tree_->generation;
    }
    return c;
  }

  // Holding a reference keeps the old tree alive, so a new tree cannot get its address and pass
  // the comparison in At.
  TreeRef cached_tree_;  // the tree cached_ belongs to
  xmlNodePtr cached_ = nullptr;
  size_t cached_index_ = 0;
  uint64_t generation_ = 0;
};

// A snapshot: nodes_ does not change after construction, so items keep their index whatever
// happens to the tree, which the inherited tree_ keeps alive.
class StaticList final : public NodeListBase<com::IXMLDOMNodeList> {
 public:
  StaticList(Ref<DomNode> origin, std::vector<xmlNodePtr> nodes)
      : NodeListBase(std::move(origin)), nodes_(std::move(nodes)) {}

 private:
  size_t Count() override { return nodes_.size(); }
  xmlNodePtr At(size_t index) override { return index < nodes_.size() ? nodes_[index] : nullptr; }

  std::vector<xmlNodePtr> nodes_;
};

// The result of an XPath search, kept with the expression, context and namespaces that produced it
// so that it can be run again. nodes_ holds the matches of the last successful Evaluate, minus
// those removed since through this object; edits made to the tree elsewhere do not update it.
class Selection final : public NodeListBase<com::IXMLDOMSelection> {
 public:
  Selection(Ref<DomNode> context, std::u16string expr, NamespaceMap namespaces,
            std::u16string namespaces_text)
      : NodeListBase(std::move(context)),
        expr_(std::move(expr)),
        namespaces_(std::move(namespaces)),
        namespaces_text_(std::move(namespaces_text)) {}

  // Searches into a local vector and takes over the result only on success, so a bad expression
  // leaves the nodes, tree and cursor as they were. That is why put_expr and putref_context need
  // to restore only the one member they changed.
  com::HRESULT Evaluate() {
    std::vector<xmlNodePtr> found;
    com::HRESULT hr = Select(expr_, &found);
    if (com::FAILED(hr)) return hr;
    nodes_ = std::move(found);
    tree_ = origin_->tree();
    position_ = 0;
    return com::S_OK;
  }

  com::HRESULT get_expr(com::BSTR* expression) override { return ReturnText(expr_, expression); }
  com::HRESULT put_expr(com::BSTR expression) override {
    // The search reads expr_, so the new text has to be in place before it runs, and the old one
    // is put back on failure.
    std::u16string old = expr_;
    expr_ = std::u16string(BstrView(expression));
    com::HRESULT hr = Evaluate();
    if (com::FAILED(hr)) expr_ = old;
    return hr;
  }
  com::HRESULT get_context(com::IXMLDOMNode** context) override {
    return Hand(origin_->AsNode(), context);
  }
  com::HRESULT putref_context(com::IXMLDOMNode* context) override {
    Ref<DomNode> node = DomNode::FromInterface(context);
    if (!node) return com::E_INVALIDARG;
    std::swap(origin_, node);
    com::HRESULT hr = Evaluate();
    if (com::FAILED(hr)) std::swap(origin_, node);
    return hr;
  }
  com::HRESULT peekNode(com::IXMLDOMNode** node) override { return HandNode(At(position_), node); }
  com::HRESULT matches(com::IXMLDOMNode* node, com::IXMLDOMNode** context) override {
    if (!context) return com::E_INVALIDARG;
    *context = nullptr;
    Ref<DomNode> n = DomNode::FromInterface(node);
    if (!n) return com::E_INVALIDARG;
    // Runs the search again into a separate vector: the answer reflects the tree as it is now, and
    // neither nodes_ nor the cursor is disturbed.
    std::vector<xmlNodePtr> found;
    com::HRESULT hr = Select(expr_, &found);
    if (com::FAILED(hr)) return hr;
    // Membership is decided by node pointer, which means something only within one tree, so a node
    // of another tree gets S_FALSE before the result is consulted.
    if (n->tree() != origin_->tree() || !n->ChildParent() ||
        std::find(found.begin(), found.end(), n->node()) == found.end())
      return com::S_FALSE;
    return Hand(origin_->AsNode(), context);
  }
  com::HRESULT removeNext(com::IXMLDOMNode** node) override {
    if (!node) return com::E_INVALIDARG;
    *node = nullptr;
    if (position_ >= nodes_.size()) return com::S_FALSE;
    xmlNodePtr n = nodes_[position_];
    if (IsReadOnly(n)) return com::E_FAIL;
    // Erasing pulls the next match into position_, so the cursor stays put: with A, B, C and
    // position 1, B is removed and the next call finds C at position 1.
    nodes_.erase(nodes_.begin() + static_cast<ptrdiff_t>(position_));
    Detach(*tree_, n);
    return HandNode(n, node);
  }
  com::HRESULT removeAll() override {
    // The remaining nodes are checked before the first is detached, so one read-only node refuses
    // the whole call instead of leaving it half done. Both passes start at the cursor: with five
    // matches and position 2, items 2 to 4 go.
    for (size_t i = position_; i < nodes_.size(); ++i)
      if (IsReadOnly(nodes_[i])) return com::E_FAIL;
    for (size_t i = position_; i < nodes_.size(); ++i) Detach(*tree_, nodes_[i]);
    nodes_.resize(position_);
    return com::S_OK;
  }
  com::HRESULT clone(com::IXMLDOMSelection** copy) override {
    if (!copy) return com::E_INVALIDARG;
    // The copy gets the found nodes and the cursor without a new search, and the two then move
    // independently. tree_ is copied as well, since the constructor takes the origin's current
    // tree, which may not be the one nodes_ came from.
    auto* c = new Selection(origin_, expr_, namespaces_, namespaces_text_);
    c->nodes_ = nodes_;
    c->tree_ = tree_;
    c->position_ = position_;
    *copy = c;
    return com::S_OK;
  }
  com::HRESULT getProperty(com::BSTR name, com::VARIANT* value) override {
    if (!value) return com::E_INVALIDARG;
    std::u16string_view n = BstrView(name);
    com::VariantInit(value);
    if (n == u"SelectionLanguage") {
      value->vt = com::VT_BSTR;
      value->bstrVal = AllocBstr(u"XPath");
      return com::S_OK;
    }
    if (n == u"SelectionNamespaces") {
      value->vt = com::VT_BSTR;
      value->bstrVal = AllocBstr(namespaces_text_);
      return com::S_OK;
    }
    return com::E_INVALIDARG;
  }
  com::HRESULT setProperty(com::BSTR name, com::VARIANT value) override {
    std::u16string_view n = BstrView(name);
    com::VARIANT text;
    com::VariantInit(&text);
    if (com::FAILED(com::VariantChangeType(&text, &value, 0, com::VT_BSTR))) return com::E_INVALIDARG;
    std::u16string v(BstrView(text.bstrVal));
    com::VariantClear(&text);
    if (n == u"SelectionLanguage") return v == u"XPath" ? com::S_OK : com::E_NOTIMPL;
    if (n == u"SelectionNamespaces") {
      NamespaceMap parsed;
      // Parsed into a local map first, so malformed declarations leave the selection's namespaces
      // untouched. A valid list triggers a new search, since prefixes in expr_ may now mean other
      // names.
      com::HRESULT hr = ParseSelectionNamespaces(Utf8(v), &parsed);
      if (com::FAILED(hr)) return hr;
      namespaces_ = std::move(parsed);
      namespaces_text_ = v;
      return Evaluate();
    }
    return com::E_INVALIDARG;
  }

 private:
  com::HRESULT Select(const std::u16string& expr, std::vector<xmlNodePtr>* found) {
    xmlNodePtr context = origin_->node();
    return SelectXPath(origin_->tree()->doc, context, Utf8(expr), namespaces_, found);
  }
  size_t Count() override { return nodes_.size(); }
  xmlNodePtr At(size_t index) override { return index < nodes_.size() ? nodes_[index] : nullptr; }

  std::u16string expr_;
  NamespaceMap namespaces_;
  std::u16string namespaces_text_;
  std::vector<xmlNodePtr> nodes_;
};

// The shared answers of an attribute, entity or notation map.
class NamedMapBase : public ComObject<com::IXMLDOMNamedNodeMap> {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXMLDOMNamedNodeMap) {
      *out = static_cast<com::IXMLDOMNamedNodeMap*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::HRESULT get_item(com::LONG index, com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    *item = nullptr;
    if (index < 0) return com::S_FALSE;
    return Hand(At(static_cast<size_t>(index)), item);
  }
  com::HRESULT get_length(com::LONG* length) override { return LongOut(Count(), length); }
  com::HRESULT nextNode(com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    *item = nullptr;
    Ref<DomNode> n = At(position_);
    if (n) ++position_;
    return Hand(n, item);
  }
  com::HRESULT reset() override {
    position_ = 0;
    return com::S_OK;
  }
  com::HRESULT get__newEnum(com::IUnknown** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return com::E_NOTIMPL;
  }

 protected:
  explicit NamedMapBase(Ref<DomNode> owner) : owner_(std::move(owner)) {}
  virtual size_t Count() = 0;
  virtual Ref<DomNode> At(size_t index) = 0;

  // Makes a second reference and gives it to the caller, who must release it; `n` keeps its own.
  // An empty reference becomes null and S_FALSE.
  static com::HRESULT Hand(const Ref<DomNode>& n, com::IXMLDOMNode** out) {
    *out = nullptr;
    if (!n) return com::S_FALSE;
    *out = Ref<DomNode>(n).Detach()->AsNode();
    return com::S_OK;
  }

  Ref<DomNode> owner_;
  size_t position_ = 0;
};

const char kXmlnsUri[] = "http://www.w3.org/2000/xmlns/";

// libxml2 keeps namespace declarations in nsDef, apart from the attributes in properties, whereas
// the DOM shows both as attributes. This map joins them, declarations first, and stores neither,
// so it follows changes to the element.
class AttributeMap final : public NamedMapBase {
 public:
  explicit AttributeMap(Ref<DomNode> element) : NamedMapBase(std::move(element)) {}

  com::HRESULT getNamedItem(com::BSTR name, com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    return Hand(Find(Utf8(name)), item);
  }
  com::HRESULT setNamedItem(com::IXMLDOMNode* item, com::IXMLDOMNode** added) override {
    if (added) *added = nullptr;
    com::IXMLDOMAttribute* attribute = nullptr;
    if (!item || com::FAILED(item->QueryInterface(com::IID_IXMLDOMAttribute,
                                                  reinterpret_cast<void**>(&attribute))))
      return com::E_INVALIDARG;
    com::IXMLDOMAttribute* replaced = nullptr;
    com::HRESULT hr = owner_->setAttributeNode(attribute, &replaced);
    if (replaced) replaced->Release();
    if (com::SUCCEEDED(hr) && added) {
      // The attribute now on the element: a copy when it came from another document.
      com::BSTR qualified = nullptr;
      attribute->get_name(&qualified);
      hr = Hand(Find(Utf8(qualified)), added);
      com::SysFreeString(qualified);
      // S_FALSE from Hand means that the name was not found, which right after a successful set is
      // a failure and must not pass for success.
      if (hr == com::S_FALSE) hr = com::E_FAIL;
    }
    attribute->Release();
    return hr;
  }
  com::HRESULT removeNamedItem(com::BSTR name, com::IXMLDOMNode** removed) override {
    if (removed) *removed = nullptr;
    Ref<DomNode> found = Find(Utf8(name));
    return Remove(found, removed);
  }
  com::HRESULT getQualifiedItem(com::BSTR base_name, com::BSTR namespace_uri,
                                com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    return Hand(FindQualified(Utf8(base_name), Utf8(namespace_uri)), item);
  }
  com::HRESULT removeQualifiedItem(com::BSTR base_name, com::BSTR namespace_uri,
                                   com::IXMLDOMNode** removed) override {
    if (removed) *removed = nullptr;
    return Remove(FindQualified(Utf8(base_name), Utf8(namespace_uri)), removed);
  }

 private:
  xmlNodePtr element() { return owner_->node(); }

  size_t Count() override {
    size_t n = 0;
    for (xmlNsPtr ns = element()->nsDef; ns; ns = ns->next) ++n;
    for (xmlAttrPtr a = element()->properties; a; a = a->next) ++n;
    return n;
  }
  Ref<DomNode> At(size_t index) override {
    // index counts down across both chains: with two declarations and three attributes, index 3
    // passes the declarations, reaches the attributes as 1 and returns the second.
    for (xmlNsPtr ns = element()->nsDef; ns; ns = ns->next)
      if (index-- == 0) return owner_->WrapNamespace(element(), ns);
    for (xmlAttrPtr a = element()->properties; a; a = a->next)
      if (index-- == 0) return owner_->Wrap(reinterpret_cast<xmlNodePtr>(a));
    return {};
  }
  Ref<DomNode> Find(const std::string& qualified) {
    // "xmlns:a" looks for prefix "a", and "xmlns" for the declaration without a prefix. These
    // names do not reach FindAttribute, since declarations are not in the properties chain.
    if (qualified == "xmlns" || qualified.compare(0, 6, "xmlns:") == 0) {
      bool is_default = qualified == "xmlns";
      std::string prefix = is_default ? "" : qualified.substr(6);
      for (xmlNsPtr ns = element()->nsDef; ns; ns = ns->next)
        if (is_default ? !ns->prefix : ns->prefix && prefix == C(ns->prefix))
          return owner_->WrapNamespace(element(), ns);
      return {};
    }
    xmlAttrPtr a = FindAttribute(element(), qualified);
    return a ? owner_->Wrap(reinterpret_cast<xmlNodePtr>(a)) : Ref<DomNode>();
  }
  Ref<DomNode> FindQualified(const std::string& base, const std::string& uri) {
    // Within this namespace a declaration's base name is its prefix, and the default declaration
    // goes by "xmlns".
    if (uri == kXmlnsUri) {
      for (xmlNsPtr ns = element()->nsDef; ns; ns = ns->next) {
        std::string p = ns->prefix ? C(ns->prefix) : "xmlns";
        if (p == base) return owner_->WrapNamespace(element(), ns);
      }
      return {};
    }
    for (xmlAttrPtr a = element()->properties; a; a = a->next) {
      std::string href = a->ns && a->ns->href ? C(a->ns->href) : "";
      if (base == C(a->name) && href == uri) return owner_->Wrap(reinterpret_cast<xmlNodePtr>(a));
    }
    return {};
  }
  com::HRESULT Remove(const Ref<DomNode>& found, com::IXMLDOMNode** removed) {
    if (!found) return com::S_FALSE;
    // A namespace declaration stays while the element's names use it.
    if (found->namespace_declaration()) return com::E_FAIL;
    Detach(*owner_->tree(), found->node());
    if (removed) return Hand(found, removed);
    return com::S_OK;
  }
};

// Entities and notations cannot change: they belong to the DTD.
class ReadOnlyMap : public NamedMapBase {
 public:
  com::HRESULT setNamedItem(com::IXMLDOMNode*, com::IXMLDOMNode** added) override {
    return Refuse(added);
  }
  com::HRESULT removeNamedItem(com::BSTR, com::IXMLDOMNode** removed) override { return Refuse(removed); }
  com::HRESULT getQualifiedItem(com::BSTR base_name, com::BSTR namespace_uri,
                                com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    *item = nullptr;
    // Entity and notation names belong to no namespace, so a request with a namespace URI finds
    // nothing; without one, the subclass's getNamedItem answers.
    if (com::SysStringLen(namespace_uri) != 0) return com::S_FALSE;
    return getNamedItem(base_name, item);
  }
  com::HRESULT removeQualifiedItem(com::BSTR, com::BSTR, com::IXMLDOMNode** removed) override {
    return Refuse(removed);
  }

 protected:
  using NamedMapBase::NamedMapBase;
  static com::HRESULT Refuse(com::IXMLDOMNode** out) {
    if (out) *out = nullptr;
    return com::E_FAIL;
  }
};

// Reads the doctype's children through DomFirstChild and DomNext on each call, so its count, items
// and lookups agree on which children appear and in what order.
class EntityMap final : public ReadOnlyMap {
 public:
  explicit EntityMap(Ref<DomNode> doctype) : ReadOnlyMap(std::move(doctype)) {}

  com::HRESULT getNamedItem(com::BSTR name, com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    std::string wanted = Utf8(name);
    for (xmlNodePtr e = DomFirstChild(owner_->node()); e; e = DomNext(e))
      if (wanted == C(e->name)) return Hand(owner_->Wrap(e), item);
    *item = nullptr;
    return com::S_FALSE;
  }

 private:
  size_t Count() override {
    size_t n = 0;
    for (xmlNodePtr e = DomFirstChild(owner_->node()); e; e = DomNext(e)) ++n;
    return n;
  }
  Ref<DomNode> At(size_t index) override {
    for (xmlNodePtr e = DomFirstChild(owner_->node()); e; e = DomNext(e))
      if (index-- == 0) return owner_->Wrap(e);
    return {};
  }
};

class NotationMap final : public ReadOnlyMap {
 public:
  explicit NotationMap(Ref<DomNode> doctype) : ReadOnlyMap(std::move(doctype)) {
    auto* dtd = reinterpret_cast<xmlDtdPtr>(owner_->node());
    if (dtd->notations)
      xmlHashScan(
          static_cast<xmlHashTablePtr>(dtd->notations),
          [](void* payload, void* data, const xmlChar*) {
            static_cast<std::vector<xmlNotationPtr>*>(data)->push_back(
                static_cast<xmlNotationPtr>(payload));
          },
          &notations_);
    // A hash scan promises no order. Sorting by the bytes of the name gives each notation a
    // predictable index, so "gif" comes before "png" however the table stores them.
    std::sort(notations_.begin(), notations_.end(),
              [](xmlNotationPtr a, xmlNotationPtr b) { return std::strcmp(C(a->name), C(b->name)) < 0; });
  }

  com::HRESULT getNamedItem(com::BSTR name, com::IXMLDOMNode** item) override {
    if (!item) return com::E_INVALIDARG;
    std::string wanted = Utf8(name);
    for (xmlNotationPtr n : notations_)
      if (wanted == C(n->name)) return Hand(owner_->WrapNotation(owner_->node(), n), item);
    *item = nullptr;
    return com::S_FALSE;
  }

 private:
  size_t Count() override { return notations_.size(); }
  Ref<DomNode> At(size_t index) override {
    return index < notations_.size() ? owner_->WrapNotation(owner_->node(), notations_[index])
                                     : Ref<DomNode>();
  }

  std::vector<xmlNotationPtr> notations_;
};

}  // namespace

com::IXMLDOMNodeList* NewChildList(Ref<DomNode> parent) { return new ChildList(std::move(parent)); }

com::IXMLDOMNodeList* NewStaticList(Ref<DomNode> origin, std::vector<xmlNodePtr> nodes) {
  return new StaticList(std::move(origin), std::move(nodes));
}

com::HRESULT NewSelection(Ref<DomNode> context, std::u16string expr, com::IXMLDOMSelection** out) {
  *out = nullptr;
  // The document's settings are copied into the selection, so later changes to the document do not
  // reach it, and setProperty on the selection does not alter the document.
  DocumentState& state = context->state();
  // Adopt takes over the reference that the new object starts with, so a failed first search
  // destroys the selection on return and the caller gets null.
  Ref<Selection> selection = Ref<Selection>::Adopt(
      new Selection(context, std::move(expr), state.namespaces, state.selection_namespaces));
  com::HRESULT hr = selection->Evaluate();
  if (com::FAILED(hr)) return hr;
  *out = selection.Detach();
  return com::S_OK;
}

com::IXMLDOMNamedNodeMap* NewAttributeMap(Ref<DomNode> element) {
  return new AttributeMap(std::move(element));
}
com::IXMLDOMNamedNodeMap* NewEntityMap(Ref<DomNode> doctype) { return new EntityMap(std::move(doctype)); }
com::IXMLDOMNamedNodeMap* NewNotationMap(Ref<DomNode> doctype) {
  return new NotationMap(std::move(doctype));
}

}  // namespace xml
}  // namespace qor_platform
