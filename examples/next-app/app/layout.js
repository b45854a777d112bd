import "./globals.css";

export const metadata = {
  title: "Varnek",
  description: "Sample application served to the Varnek launcher",
};

export default function RootLayout({ children }) {
  return (
    <html lang="es">
      <body>{children}</body>
    </html>
  );
}
