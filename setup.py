"""pip's build of the package caesar: the extension comes from the project's
own CMake build (python/CMakeLists.txt), with libcaesar carried beside it in
the package. The metadata is in pyproject.toml."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    """Builds caesar._caesar with CMake, for the interpreter that runs pip."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF", "-DCAESAR_BUILD_TOOLS=OFF", "-DCAESAR_INSTALL=OFF",
                        "-DCAESAR_BUILD_PYTHON=ON", "-DCAESAR_PYTHON_BUNDLE_LIBRARY=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        jobs = str(self.parallel or min(os.cpu_count() or 1, 8))
        subprocess.run(["cmake", "--build", str(build), "--target", "caesar_python", "-j", jobs],
                       check=True)
        built = build / "python" / "caesar"
        target = Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        for library in built.glob("*.so*"):
            shutil.copyfile(library, target / library.name)


setup(packages=["caesar"], package_dir={"": "python"},
      package_data={"caesar": ["py.typed", "_caesar.pyi"]},
      license_files=["LICENSE", "debian/copyright"],
      ext_modules=[Extension("caesar._caesar", sources=[])], cmdclass={"build_ext": CMakeBuild})
