# libyaml: reads the YAML profiles.
name=libyaml
version=0.2.5
debian=0.2.5-1
suite=bookworm
dsc_sha256=1edbf86e5cd76937ff62892ba6c2537456d645d834d4cd4a82430b8be7051bf4
licence=MIT
homepage=https://pyyaml.org/wiki/LibYAML
revision=1

build() {
  cmake_build -DBUILD_TESTING=OFF -DINSTALL_CMAKE_DIR=lib/cmake/yaml
}
