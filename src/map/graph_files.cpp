/*
 * Writes the map as GEXF and as GraphML, each onto one string: a fixed head that declares the
 * attributes, the nodes in the order of places, then the links that pass IsEdge. Nodes are named
 * by their record, and NodeId gives the edges the same text, so every edge refers to a node
 * written before it. The CSV edge table asks IsEdge too, which keeps the three outputs agreed on
 * what an edge is.
 */
#include "map/graph_files.h"

#include "map/markup_text.h"
#include "map/number_text.h"

namespace tambrix::map {

namespace {

// Does not check `place`: callers ask IsEdge first.
std::string NodeId(const map::MapContent& content, std::size_t place) {
  return std::to_string(content.places[place].record);
}

}  // namespace

// kNoPlace is the largest std::size_t, so one comparison per end refuses both an unknown end and
// an index past the list. A link from a place to itself passes, and so does a second link between
// the same two places.
bool IsEdge(const map::MapContent& content, const map::Link& link) {
  return link.from_place < content.places.size() && link.to_place < content.places.size();
}

// The for="..." numbers of the values below point at the attribute ids declared in this head, so
// both must change together. Nodes and edges are numbered apart: 0 is the latitude in a node and
// the width in an edge.
std::string Gexf(const map::MapContent& content) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gexf xmlns=\"http://gexf.net/1.3\" xmlns:viz=\"http://gexf.net/1.3/viz\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://gexf.net/1.3 http://gexf.net/1.3/gexf.xsd\" version=\"1.3\">\n"
      "  <meta>\n    <creator>tambrix</creator>\n    <description>vorlaxen.kml</description>\n  </meta>\n"
      "  <graph mode=\"static\" defaultedgetype=\"undirected\">\n"
      "    <attributes class=\"node\">\n"
      "      <attribute id=\"0\" title=\"latitude\" type=\"double\"/>\n"
      "      <attribute id=\"1\" title=\"longitude\" type=\"double\"/>\n"
      "      <attribute id=\"2\" title=\"mentions\" type=\"long\"/>\n"
      "    </attributes>\n"
      "    <attributes class=\"edge\">\n"
      "      <attribute id=\"0\" title=\"width\" type=\"double\"/>\n"
      "    </attributes>\n"
      "    <nodes>\n";
  // Asked below by position in places, not by record.
  const CoordinateTexts texts(content);
  // An estimate to save reallocations, not a limit: 1000 places and 2000 links reserve 512000
  // bytes, and the string grows if that is too little.
  xml.reserve(256 * content.places.size() + 128 * content.links.size());
  for (std::size_t k = 0; k < content.places.size(); ++k) {
    const map::Place& place = content.places[k];
    xml += "      <node id=\"";
    xml += std::to_string(place.record);
    xml += "\" label=\"";
    // The name is the one free text in a node, hence the only value that goes through XmlText;
    // here it stands inside an attribute's quotes.
    xml += XmlText(place.name);
    xml += "\">\n        <attvalues>\n          <attvalue for=\"0\" value=\"";
    xml += texts.Latitude(k);
    xml += "\"/>\n          <attvalue for=\"1\" value=\"";
    xml += texts.Longitude(k);
    xml += "\"/>\n          <attvalue for=\"2\" value=\"";
    xml += std::to_string(place.mentions);
    xml += "\"/>\n        </attvalues>\n        <viz:size value=\"";
    xml += NumberText(place.scale);
    xml += "\"/>\n      </node>\n";
  }
  xml += "    </nodes>\n    <edges>\n";
  // Counts the edges written, not the links read: when the second of three links is skipped, the
  // others get ids 0 and 1, without a gap.
  std::size_t id = 0;
  for (const map::Link& link : content.links) {
    if (!IsEdge(content, link)) continue;
    xml += "      <edge id=\"";
    xml += std::to_string(id++);
    xml += "\" source=\"";
    xml += NodeId(content, link.from_place);
    xml += "\" target=\"";
    xml += NodeId(content, link.to_place);
    xml += "\" weight=\"";
    xml += NumberText(link.count);
    xml += "\">\n        <attvalues><attvalue for=\"0\" value=\"";
    xml += NumberText(link.width);
    xml += "\"/></attvalues>\n      </edge>\n";
  }
  xml += "    </edges>\n  </graph>\n</gexf>\n";
  return xml;
}

// Each data element names its key by the id declared in this head, so a new figure needs a line in
// both places. Unlike in Gexf, the icon scale is an ordinary key here and edges carry no id.
std::string GraphMl(const map::MapContent& content) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
      "  <key id=\"label\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>\n"
      "  <key id=\"latitude\" for=\"node\" attr.name=\"latitude\" attr.type=\"double\"/>\n"
      "  <key id=\"longitude\" for=\"node\" attr.name=\"longitude\" attr.type=\"double\"/>\n"
      "  <key id=\"mentions\" for=\"node\" attr.name=\"mentions\" attr.type=\"long\"/>\n"
      "  <key id=\"scale\" for=\"node\" attr.name=\"scale\" attr.type=\"double\"/>\n"
      "  <key id=\"weight\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n"
      "  <key id=\"width\" for=\"edge\" attr.name=\"width\" attr.type=\"double\"/>\n"
      "  <graph id=\"vorlaxen\" edgedefault=\"undirected\">\n";
  const CoordinateTexts texts(content);
  xml.reserve(256 * content.places.size() + 128 * content.links.size());
  for (std::size_t k = 0; k < content.places.size(); ++k) {
    const map::Place& place = content.places[k];
    xml += "    <node id=\"";
    xml += std::to_string(place.record);
    xml += "\">\n      <data key=\"label\">";
    xml += XmlText(place.name);
    xml += "</data>\n      <data key=\"latitude\">";
    xml += texts.Latitude(k);
    xml += "</data>\n      <data key=\"longitude\">";
    xml += texts.Longitude(k);
    xml += "</data>\n      <data key=\"mentions\">";
    xml += std::to_string(place.mentions);
    xml += "</data>\n      <data key=\"scale\">";
    xml += NumberText(place.scale);
    xml += "</data>\n    </node>\n";
  }
  // Same order and same test as in Gexf, so the edge at position n here is the one with id n
  // there, counted from 0.
  for (const map::Link& link : content.links) {
    if (!IsEdge(content, link)) continue;
    xml += "    <edge source=\"";
    xml += NodeId(content, link.from_place);
    xml += "\" target=\"";
    xml += NodeId(content, link.to_place);
    xml += "\">\n      <data key=\"weight\">";
    xml += NumberText(link.count);
    xml += "</data>\n      <data key=\"width\">";
    xml += NumberText(link.width);
    xml += "</data>\n    </edge>\n";
  }
  xml += "  </graph>\n</graphml>\n";
  return xml;
}

}  // namespace tambrix::map
