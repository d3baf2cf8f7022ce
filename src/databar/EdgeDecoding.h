// The reader's side of the GS1 DataBar decoders: the characters beside every finished edge
// are read by voting over the pixel lines between the edge's ends, edges whose characters
// cannot be read are dropped, and Expanded finder edges are chained into symbols. The grey
// values come from the reader's current intensity source, passed in as a function.
#pragma once

#include <functional>
#include <vector>

namespace veltro {

class CodeRSS14;
class CodeRSSLimited;
class CodeRSSExpanded;
class Edge;

// Grey value 0..255 at (x, y) of the current intensity source (255 outside the image).
using Intensity = std::function<int(int x, int y)>;

void DecodeRSS14Edges(CodeRSS14& decoder, const Intensity& intensity);
bool DecodeRSS14Edge(CodeRSS14& decoder, Edge* edge, bool side, const Intensity& intensity);

void DecodeLimitedEdges(CodeRSSLimited& decoder, const Intensity& intensity);
bool DecodeLimitedEdge(CodeRSSLimited& decoder, Edge* edge, bool side, const Intensity& intensity);

// Answers the number of chain records built (bounded per start edge and finder).
int ReadExpanded(CodeRSSExpanded& decoder, int pass, const Intensity& intensity);
std::vector<Edge*> DecodeExpandedFinders(CodeRSSExpanded& decoder, const std::vector<Edge*>& edges, bool side,
                                         const Intensity& intensity);
int DecodeExpandedFinder(CodeRSSExpanded& decoder, Edge* edge, bool side, bool outer, const Intensity& intensity);

}  // namespace veltro
