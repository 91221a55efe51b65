// Renders icons/nerio.svg into the packaged application's icons: 32x32.png, 128x128.png, 128x128@2x.png,
// icon.ico (PNG entries) and icon.icns (PNG entries). Run by hand after changing the drawing:
//
//   cmake --build build --target icons

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "make_icons: " << message << '\n';
  std::exit(1);
}

Bytes render_png(const std::string& svg, int size) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(svg.c_str(), size, size, &error);
  if (pixbuf == nullptr) fail(std::string("cannot render ") + svg + ": " + error->message);
  gchar* buffer = nullptr;
  gsize length = 0;
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", &error, nullptr))
    fail(std::string("cannot encode PNG: ") + error->message);
  Bytes png(buffer, buffer + length);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

void put16le(Bytes& out, std::uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
void put32le(Bytes& out, std::uint32_t v) {
  put16le(out, v & 0xffff);
  put16le(out, v >> 16);
}
void put32be(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xff);
}

// ICONDIR, one ICONDIRENTRY per size, then the PNG images (allowed in .ico since Windows Vista).
Bytes ico(const std::vector<std::pair<int, Bytes>>& images) {
  Bytes out;
  put16le(out, 0);
  put16le(out, 1);
  put16le(out, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [size, png] : images) {
    out.push_back(size >= 256 ? 0 : size);
    out.push_back(size >= 256 ? 0 : size);
    out.push_back(0);
    out.push_back(0);
    put16le(out, 1);
    put16le(out, 32);
    put32le(out, static_cast<std::uint32_t>(png.size()));
    put32le(out, offset);
    offset += static_cast<std::uint32_t>(png.size());
  }
  for (const auto& [size, png] : images) out.insert(out.end(), png.begin(), png.end());
  return out;
}

// "icns", the total length, then one typed PNG element per size.
Bytes icns(const std::vector<std::pair<std::string, Bytes>>& elements) {
  Bytes body;
  for (const auto& [type, png] : elements) {
    body.insert(body.end(), type.begin(), type.end());
    put32be(body, static_cast<std::uint32_t>(8 + png.size()));
    body.insert(body.end(), png.begin(), png.end());
  }
  Bytes out{'i', 'c', 'n', 's'};
  put32be(out, static_cast<std::uint32_t>(8 + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void write(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: make_icons <drawing.svg> <icons folder>");
  const std::string svg = argv[1];
  const std::string dir = argv[2];
  const auto png32 = render_png(svg, 32), png64 = render_png(svg, 64), png128 = render_png(svg, 128),
             png256 = render_png(svg, 256), png512 = render_png(svg, 512);
  write(dir + "/32x32.png", png32);
  write(dir + "/128x128.png", png128);
  write(dir + "/128x128@2x.png", png256);
  write(dir + "/icon.ico", ico({{32, png32}, {64, png64}, {128, png128}, {256, png256}}));
  write(dir + "/icon.icns", icns({{"ic11", png32}, {"ic12", png64}, {"ic07", png128}, {"ic13", png256},
                                  {"ic08", png256}, {"ic14", png512}, {"ic09", png512}}));
  return 0;
}
